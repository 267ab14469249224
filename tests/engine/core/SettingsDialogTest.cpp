// The settings dialog driven in non-interactive mode: its lists, its selections and the edited record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Resources.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/PlatformSettings.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "platform/win32/Dialog.h"

namespace
{
// Creates no object. The tests need only the registrations, which decide what the dialog lists.
CBaseObject* CreateNothing(SSharedInfos*)
{
    return nullptr;
}

// The braces zero every field not set below. The tests count on that: bForceSettings starts at 0,
// dwDialogFlags asks for nothing and pWorld is null.
SPlatformSettings DefaultSettings()
{
    SPlatformSettings s{};
    s.bAsk = 1;
    s.wRendererId = 2;
    s.wAudioId = 2;
    s.wInputId = 0;
    s.wNetworkId = 1;
    s.wWidth = 1024;
    s.wHeight = 768;
    s.byColorDepth = 32;
    s.bFullscreen = 1;
    s.iOrientation = 1;
    return s;
}

// Copies a combo box's rows in display order. If the control is missing, the count is not
// positive, the loop is skipped and the result is empty.
std::vector<std::u16string> Items(HWND hDlg, int iList)
{
    std::vector<std::u16string> v;
    const int n = static_cast<int>(SendDlgItemMessageW(hDlg, iList, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
    {
        // CB_GETLBTEXT takes no buffer size, so this array must be longer than the longest row,
        // terminator included.
        WCHAR sz[128];
        SendDlgItemMessageW(hDlg, iList, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(sz));
        v.emplace_back(sz);
    }
    return v;
}

// Gives a zero-based row, or CB_ERR (-1) when nothing is selected.
int Selection(HWND hDlg, int iList)
{
    return static_cast<int>(SendDlgItemMessageW(hDlg, iList, CB_GETCURSEL, 0, 0));
}

// Checks what the dialog shows for the program's registrations, then picks OpenGL, 16 bits, 800 x 600,
// windowed, forced.
void InspectAndEdit(HWND hDlg, void*)
{
    // With a world the list holds only registered renderers, so rows and ids differ: row 0 is id 2
    // and row 1 is id 4.
    EXPECT_EQ(Items(hDlg, 1000), (std::vector<std::u16string>{u"DirectX 8.1", u"OpenGL 1.2"}));
    EXPECT_EQ(Selection(hDlg, 1000), 0);
    EXPECT_EQ(Items(hDlg, 1001), (std::vector<std::u16string>{u"-Disabled-", u"DirectX Audio 8.1"}));
    EXPECT_EQ(Selection(hDlg, 1001), 1);
    EXPECT_EQ(Items(hDlg, 1002), (std::vector<std::u16string>{u"-Disabled-"}));
    // No input module is registered, so "-Disabled-" is the only choice and the list is greyed
    // out. Audio has two choices and stays enabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1002)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1001)));
    EXPECT_EQ(Items(hDlg, 1004), (std::vector<std::u16string>{u"-Disabled-", u"Default OS Network"}));
    const auto res = Items(hDlg, 1027);
    // Stops the hook before row 16 is read from a shorter list.
    ASSERT_EQ(res.size(), 21u);
    // The label counts from one and the row from zero, so row 16 is labelled 17.
    EXPECT_EQ(res[16], u"17- 1024 x 768 - [0,75] 0");
    EXPECT_EQ(Selection(hDlg, 1027), 16);
    EXPECT_EQ(Items(hDlg, 1003), (std::vector<std::u16string>{u"16 bits", u"32 bits"}));
    EXPECT_EQ(Selection(hDlg, 1003), 1);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1028), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1019), static_cast<UINT>(BST_UNCHECKED));

    SendDlgItemMessageW(hDlg, 1000, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(hDlg, 1001, CB_SETCURSEL, 0, 0);
    // Row 12 is the 800 x 600 mode that the caller checks after the dialog closes.
    SendDlgItemMessageW(hDlg, 1027, CB_SETCURSEL, 12, 0);
    SendDlgItemMessageW(hDlg, 1003, CB_SETCURSEL, 0, 0);
    // CheckDlgButton changes only the button it names, so one button is cleared and the other set
    // by hand, as a user's click would do.
    CheckDlgButton(hDlg, 1028, BST_UNCHECKED);
    CheckDlgButton(hDlg, 1029, BST_CHECKED);
    CheckDlgButton(hDlg, 1019, BST_CHECKED);
    LayerDialogClick(hDlg, 1); // also ends the dialog when it is interactive
}

void PressExit(HWND hDlg, void*)
{
    LayerDialogClick(hDlg, 2);
}

void CheckWholeTablesAndFlags(HWND hDlg, void*)
{
    EXPECT_EQ(Items(hDlg, 1000).size(), 10u);
    EXPECT_EQ(Items(hDlg, 1001).size(), 5u);
    EXPECT_EQ(Items(hDlg, 1002).size(), 3u);
    EXPECT_EQ(Items(hDlg, 1004).size(), 2u);
    // Without a world the tables are not filtered and the row equals the id, so wRendererId 4
    // selects row 4.
    EXPECT_EQ(Selection(hDlg, 1000), 4); // selected by index without a world
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1000)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1019)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1027)));
    // Row 3 must come back as wAudioId 3, while the renderer behind its disabled list must keep id
    // 4.
    SendDlgItemMessageW(hDlg, 1001, CB_SETCURSEL, 3, 0);
    LayerDialogClick(hDlg, 1);
}

// Gives each test a fresh world with two renderers, one audio and one network module. Input is
// left unregistered on purpose, so that one list has a single row.
struct SDialogFixture : testing::Test
{
    CWorld world;
    void SetUp() override
    {
        RegisterProgramResources();
        SSharedInfos* p = world.m_pSharedInfos;
        RegisterModuleWithDesc(p, MODULE_RENDERER, 2, CreateNothing);
        RegisterModuleWithDesc(p, MODULE_RENDERER, 4, CreateNothing);
        RegisterModuleWithDesc(p, MODULE_AUDIO, 2, CreateNothing);
        RegisterModuleWithDesc(p, MODULE_NETWORK, 1, CreateNothing);
    }
    // The hook outlives a test, so it is cleared before another dialog can run it. The registry is
    // freed here because the world is still alive; members are destroyed only after TearDown.
    void TearDown() override
    {
        LayerSetDialogHook(nullptr, nullptr);
        FreeModuleRegistry(world.m_pSharedInfos);
    }
};
} // namespace

TEST_F(SDialogFixture, FirstButtonReturnsTheEditedRecord)
{
    SPlatformSettings s = DefaultSettings();
    LayerSetDialogHook(InspectAndEdit, nullptr);
    // The hook runs inside this call, so its checks and edits are over when the record is examined
    // below.
    ASSERT_EQ(SelectPlatform(&s, nullptr, &world), RESULT_OK);
    EXPECT_EQ(s.wRendererId, 4);
    EXPECT_EQ(s.wAudioId, 0);
    EXPECT_EQ(s.wNetworkId, 1);
    EXPECT_EQ(s.wWidth, 800);
    EXPECT_EQ(s.wHeight, 600);
    EXPECT_EQ(s.byColorDepth, 16);
    EXPECT_EQ(s.bFullscreen, 0);
    EXPECT_EQ(s.bForceSettings, 1);
    EXPECT_EQ(s.bAsk, 0);
    EXPECT_EQ(s.pWorld, nullptr); // the world goes only into the dialog's copy
}

TEST_F(SDialogFixture, ExitFailsAndLeavesTheRecord)
{
    SPlatformSettings s = DefaultSettings();
    LayerSetDialogHook(PressExit, nullptr);
    EXPECT_EQ(SelectPlatform(&s, nullptr, &world), RESULT_FAILED);
    EXPECT_EQ(s.wRendererId, 2);
    // PressExit edits nothing, so this shows that leaving the dialog adds no change of its own.
    EXPECT_EQ(s.bForceSettings, 0);
}

TEST_F(SDialogFixture, WithoutWorldListsWholeTablesByIndexAndObeysFlags)
{
    SPlatformSettings s = DefaultSettings();
    s.wRendererId = 4;
    s.dwDialogFlags = 0x011;
    LayerSetDialogHook(CheckWholeTablesAndFlags, nullptr);
    ASSERT_EQ(SelectPlatform(&s, nullptr, nullptr), RESULT_OK);
    EXPECT_EQ(s.wRendererId, 4);
    EXPECT_EQ(s.wAudioId, 3);
}
