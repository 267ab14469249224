// The menus' test fixture: fixed-width font, named strings, recorded world operations, counted sounds.
#include "MenuFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/core/DataHeader.h"
#include "engine/core/PackerFile.h"
#include "engine/render/3DContainer.h"
#include "engine/services/MusicManager.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"
#include "support/ImageFixtures.h"
#include "support/StringsFixture.h"

namespace menus_test
{
// Names that ServeResource refuses, so that a test can make a load fail. The list is global and
// outlives a fixture, so the destructor empties it.
std::vector<std::u16string> g_vMissingTextures;
// Bytes to serve under a name instead of the standard picture. ServeResource hands out pointers
// into these vectors, so an entry must stay unchanged while its resource is in use.
std::map<std::u16string, std::vector<uint8_t>> g_resources;

namespace
{
// Every glyph is one character width wide, 'W' two; what it draws is recorded.
class CFixedFont : public CQuarnelFont
{
public:
    // The list belongs to the fixture and is only pointed to, so it has to exist for as long as
    // the font draws.
    CFixedFont(SSharedInfos* p, std::vector<SDrawnText>* pDrawn) : CQuarnelFont(p), m_pDrawn(pDrawn) {}
    // Notes the text, place and size as the menu asked for them, then lets the real font draw, so
    // the meshes are built as usual.
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor, float fWidth,
                   float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride) override
    {
        m_pDrawn->push_back({pszText, *pPosition, fWidth, fHeight});
        return CQuarnelFont::DrawText(pOut, pszText, pPosition, dwFlags, dwColor, fWidth, fHeight, pPointer, pExtra,
                                      dwStride);
    }

protected:
    // Two widths make layout errors visible that equal glyphs would hide: "AWA" advances by 1 + 2
    // + 1 = 4 widths, not 3.
    float GlyphAdvance(DWORD dwCode) const override { return dwCode == u'W' ? 2.0f : 1.0f; }

private:
    std::vector<SDrawnText>* m_pDrawn;
};

// Built at the first call and kept until the program ends, so the pointers that ServeResource
// gives out stay valid. The 64 bytes are 4 by 4 pixels of four channels, all at full value.
const std::vector<uint8_t>& Picture()
{
    static const std::vector<uint8_t> png =
        fixtures::WritePng({4, 4, 6, 8, false, std::vector<uint8_t>(64, 0xFF), {}, {}});
    return png;
}

// The order decides: a name listed as missing fails even if it has bytes in g_resources, and any
// name in neither list gets the standard picture. A test thus names only the resources it cares
// about.
HRESULT ServeResource(const WCHAR* pszName, SStaticResource* pResource)
{
    const std::u16string name(pszName);
    if (std::find(g_vMissingTextures.begin(), g_vMissingTextures.end(), name) != g_vMissingTextures.end())
        return RESULT_FAILED;
    if (const auto it = g_resources.find(name); it != g_resources.end())
    {
        pResource->pData = it->second.data();
        pResource->dwSize = static_cast<DWORD>(it->second.size());
        return RESULT_OK;
    }
    pResource->pData = Picture().data();
    pResource->dwSize = static_cast<DWORD>(Picture().size());
    return RESULT_OK;
}

// The values of the built-in game text's menu sections.
constexpr char kGameText[] = "[MENU_DIALOG]\n"
                             "DLG_WIDTH_EXTRA_BORDER_RATIO=3.0\n"
                             "DLG_HEIGHT_EXTRA_FONT_RATIO=1.8\n"
                             "BUTTONS_SLIDER_WIDTH=10\n"
                             "BUTTONS_SLIDER_HEIGHT=26\n"
                             "COLLECTION_BUTTON_SIZE_WIDTH=128\n"
                             "COLLECTION_BUTTON_SIZE_HEIGHT=128\n"
                             "EXTENDED_EDITION_BUTTON_SIZE_WIDTH=256\n"
                             "EXTENDED_EDITION_BUTTON_SIZE_HEIGHT=256\n"
                             "SMALL_BUTTON_WIDTH=32\n"
                             "SMALL_BUTTON_BORDER_RATIO_X=0.15\n"
                             "SMALL_BUTTON_BORDER_RATIO_Y=0.15\n"
                             "NORMAL_BUTTON_WIDTH=64\n"
                             "BIG_BUTTON_WIDTH=80\n"
                             "SPACING_BUTTONS=0.04\n"
                             "NAV_CLOSE_BUTTON_POS_X=944\n"
                             "NAV_CLOSE_BUTTON_POS_Y=688\n"
                             "NAV_NEXT_EX_BUTTON_POS_X=838\n"
                             "NAV_NEXT_EX_BUTTON_POS_Y=688\n"
                             "NAV_NEXT_BUTTON_POS_X=944\n"
                             "NAV_NEXT_BUTTON_POS_Y=688\n"
                             "NAV_PREV_BUTTON_POS_X=90\n"
                             "NAV_PREV_BUTTON_POS_Y=688\n"
                             "[LOGOS_CREDITS]\n"
                             "CREDITS_BUTTON_SIZE=200\n"
                             "[MORE_GAMES]\n"
                             "PLATFORM_TEXTURE_FILE_NAME_WIN32=logo.windows.128x64.png\n";

constexpr char kSettings[] = "[DEVELOPER]\n"
                             "RESERVED_PROFILE_NAME_1=Tester\n"
                             "RESERVED_PROFILE_NAME_2=Maker\n";

// Builds 101 strings in reverse: entry 0 is "I100" and entry 100 is "I0". The constructor gives
// item i the string number 100 - i, so item 7 takes entry 93 and reads "I7". Code that used the
// item's number as the string's would show "I93" instead.
CStringsManager* MakeStrings(SSharedInfos* p)
{
    std::vector<std::u16string> entries;
    for (int k = 0; k <= 100; ++k)
        entries.push_back(Utf8ToUtf16("I" + std::to_string(100 - k)));
    CStringsManager* pStrings = MakeStringsTable(p, entries);
    // One language, number 0, is present and current; SetLanguages changes this for a test.
    pStrings->m_iLanguage = 0;
    pStrings->m_abLanguagePresent[0] = 1;
    pStrings->m_byLanguageCount = 1;
    return pStrings;
}

// Null becomes "(null)", which tells a missing string from an empty one in the recorded calls.
std::string Narrow(const WCHAR* psz)
{
    return psz ? Utf16ToUtf8(psz) : "(null)";
}
} // namespace

// The text the item with this number shows, as MakeStrings and the constructor pair them.
std::u16string ItemText(DWORD dwId)
{
    return Utf8ToUtf16("I" + std::to_string(dwId));
}

// Like the other recorded operations of this world, it does nothing but note its name and
// arguments and report success. The menus go on as if it had worked, and a test reads the calls
// with Take.
HRESULT CMenuTestWorld::ReturnToMenu()
{
    m_vCalls.push_back("ReturnToMenu");
    return RESULT_OK;
}

void CMenuTestWorld::ResumeGame()
{
    m_vCalls.push_back("ResumeGame");
}

INT CMenuTestWorld::ShowTutorial(DWORD dwKind)
{
    m_vCalls.push_back("ShowTutorial " + std::to_string(dwKind));
    return 0;
}

void CMenuTestWorld::ChangeLanguage(INT iLanguage)
{
    m_vCalls.push_back("ChangeLanguage " + std::to_string(iLanguage));
}

void CMenuTestWorld::OpenUrlOnExit(const WCHAR* pszUrl)
{
    m_vCalls.push_back("OpenUrlOnExit " + Narrow(pszUrl));
}

void CMenuTestWorld::QuitGame()
{
    m_vCalls.push_back("QuitGame");
}

// The numbers are recorded as mode, slot and flag. The flag is a byte, which to_string writes as a
// number and not as a character.
HRESULT CMenuTestWorld::EraseProfile(INT iMode, INT iSlot, BYTE bClearName)
{
    m_vCalls.push_back("EraseProfile " + std::to_string(iMode) + " " + std::to_string(iSlot) + " " +
                       std::to_string(bClearName));
    return RESULT_OK;
}

// Two decimals keep small rounding differences of a slider out of the comparison: 0.333 is
// recorded as 0.33.
void CMenuTestWorld::SetSoundsVolume(FLOAT fVolume)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "SetSoundsVolume %.2f", fVolume);
    m_vCalls.push_back(sz);
}

void CMenuTestWorld::SetMusicVolume(FLOAT fVolume, BYTE bStop)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "SetMusicVolume %.2f %d", fVolume, bStop);
    m_vCalls.push_back(sz);
}

HRESULT CMenuTestWorld::SaveOptions()
{
    m_vCalls.push_back("SaveOptions");
    return RESULT_OK;
}

// Looks for the pair of mode and slot, in that order, in the list a test fills. Being a question,
// it is not recorded and doesn't show up in Take.
bool CMenuTestWorld::IsSaveDamaged(INT iMode, INT iSlot) const
{
    return std::find(m_vDamaged.begin(), m_vDamaged.end(), std::make_pair(iMode, iSlot)) != m_vDamaged.end();
}

// Slot comes before mode, the other way round from EraseProfile: slot 2 in mode 1 is recorded as
// "SaveGame 2 1".
HRESULT CMenuTestWorld::SaveGame(INT iSlot, INT iMode)
{
    m_vCalls.push_back("SaveGame " + std::to_string(iSlot) + " " + std::to_string(iMode));
    return RESULT_OK;
}

HRESULT CMenuTestWorld::PlayBonusLevel(INT iLevel)
{
    m_vCalls.push_back("PlayBonusLevel " + std::to_string(iLevel));
    return RESULT_OK;
}

void CMenuTestWorld::DropGame()
{
    m_vCalls.push_back("DropGame");
}

// Joins the calls since the last Take, such as "SaveOptions; QuitGame", and empties the list, so
// each check sees just its own step. No calls give an empty string.
std::string CMenuTestWorld::Take()
{
    std::string s;
    for (const std::string& c : m_vCalls)
        s += (s.empty() ? "" : "; ") + c;
    m_vCalls.clear();
    return s;
}

// Builds the surroundings first, then the menus: shared data and world, the game data, and at the
// end a menu file that is written, read back and loaded. The menus work with pointers from the
// earlier steps, so these have to be in place before Load.
MenusTest::MenusTest()
{
    SSharedInfos* p = P();
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    p->pfGetResStatic = ServeResource;
    // The size leaves out the terminating zero, which is not part of the text.
    m_pGameParam = std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(kGameText), sizeof(kGameText) - 1);
    p->m_pGameParam = m_pGameParam.get();

    m_pWorld = new CMenuTestWorld;
    CMenuTestWorld* w = m_pWorld;
    // The engine and the audio engine are the fixture's, only lent to the world; the destructor
    // takes them back before it deletes the world.
    w->m_p3DEngine = E();
    w->m_pAudioEngine = &m_audio;
    p->m_pWorld = w;
    w->m_dwInfoFlags = 0x1001; // textures and the world's own loads from memory blocks
    w->m_iPlatform = 0;
    w->m_iFontType = 0;
    w->m_fMenuFontWidth = 10;
    w->m_fMenuFontHeight = 20;
    w->m_fGameFontWidth = 10;
    w->m_fGameFontHeight = 20;
    w->m_wPopupTextBorder = 100;
    w->m_pFont = new CFixedFont(p, &m_vDrawnTexts);
    w->m_pStringsManager = MakeStrings(p);
    w->m_pMusicManager = new CMusicManager(p);
    w->m_pSoundsManager = new CSoundsManager(p);
    CSoundsManager* pSounds = w->m_pSoundsManager;
    // Two sounds are there from the start, so playing one needs no file. The fixture keeps its own
    // pointers to them, to count with and to delete them later.
    pSounds->m_pSoundEntries = new SSoundEntry[2];
    pSounds->m_wSoundCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        m_apSounds[i] = new CCountingSound(p);
        pSounds->m_pSoundEntries[i] = {m_apSounds[i], SOUND_STATE_IN_USE};
    }
    m_brightness.m_pSharedInfos = p;
    m_brightness.m_wBrightness = 127;
    w->m_pBrightnessManager = &m_brightness;
    m_pSettings = std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(kSettings), sizeof(kSettings) - 1);

    m_pData = std::make_unique<SGameData>();
    // Wipes the whole structure, so the fields with other starting values must be set after it.
    std::memset(static_cast<void*>(m_pData.get()), 0, sizeof(SGameData));
    p->m_pGameData = m_pData.get();
    D()->m_iMode = GAME_MODE_NONE;
    D()->m_bWebScoring = 1;
    D()->m_bWebLinks = 1;
    for (auto& mode : D()->m_records)
        for (SProgressRecord& r : mode)
        {
            r.m_fBestFrames = 3.402823466e38f;
            // Together with the frames above, these are the largest values a byte and a float can
            // hold, in place of the zeros left by the memset.
            r.m_byBestMinutes = r.m_byBestHours = 255;
        }

    m_pMenus = new CMenus(p);
    SMenuDialogSource source;
    source.fBorderSize = 16;
    source.wClickSound = m_wClickSound;
    // The reversed numbers match the reversed table of MakeStrings. They reach zero at item 100,
    // so the scheme holds for item numbers up to that.
    for (DWORD i = 0; i < MENU_ITEM_COUNT; ++i)
        source.adwItemStrings[i] = 100 - i;
    // The menus are filled through the real file format: the dialog is written to memory, the
    // header is checked, and Read takes the same stream on from there.
    fixtures::CBufferStream stream;
    EXPECT_EQ(WriteMenuDialogFile(&stream, "Brannoc", source), RESULT_OK);
    EXPECT_TRUE(ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"));
    EXPECT_EQ(m_pMenus->Read(&stream), RESULT_OK);
    // The settings file's reader is owned by the world, which deletes it.
    w->m_pExternalParam = m_pSettings.release();
    EXPECT_EQ(m_pMenus->Load(), RESULT_OK);
}

// The menus go first, while the world and the renderer they use still exist. The renderer's counts
// are checked next, before the world is taken apart.
MenusTest::~MenusTest()
{
    m_pMenus->Unload();
    delete m_pMenus;
    // Every mesh, container and texture the menus made went back to the renderer.
    EXPECT_EQ(E()->m_iLiveObjects, 0);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
    EXPECT_EQ(E()->ListLength(&E()->m_listContainer), 0u);
    for (CCountingSound* pSound : m_apSounds)
        delete pSound;
    // These objects aren't the world's to delete, so their pointers are cleared before its
    // destructor runs.
    m_pWorld->m_pBrightnessManager = nullptr;
    m_pWorld->m_pNetworkEngine = nullptr;
    m_pWorld->m_pWebScoring = nullptr;
    m_pWorld->m_pAudioEngine = nullptr;
    m_pWorld->m_p3DEngine = nullptr;
    delete m_pWorld;
    // Both are global, so what one test puts in would otherwise reach the next.
    g_vMissingTextures.clear();
    g_resources.clear();
}

// Replaces the set of present languages. The count is the length of the list, so a language named
// twice would count twice; the numbers must lie within the flag array. The current language is set
// as given, present or not.
void MenusTest::SetLanguages(const std::vector<int>& languages, int iCurrent)
{
    CStringsManager* s = m_pWorld->m_pStringsManager;
    std::memset(s->m_abLanguagePresent, 0, sizeof(s->m_abLanguagePresent));
    for (int i : languages)
        s->m_abLanguagePresent[i] = 1;
    s->m_byLanguageCount = static_cast<BYTE>(languages.size());
    s->m_iLanguage = iCurrent;
}

// Collects the nodes two levels down: the page's first child is the group, and its children are
// the items. Without a page or a group the result is empty.
std::vector<C3DContainer*> MenusTest::ItemNodes()
{
    std::vector<C3DContainer*> v;
    C3DContainer* pPage = M()->m_pPageContainer;
    if (!pPage)
        return v;
    // The list hands out untyped pointers to C3DTransform, so the cast has to go through that type
    // before it goes on to the container.
    C3DContainer* pGroup = static_cast<C3DContainer*>(static_cast<C3DTransform*>(pPage->m_listChildren.GetFirst()));
    if (!pGroup)
        return v;
    // The list keeps the position itself, so nothing else may step through the same list inside
    // this loop.
    for (void* c = pGroup->m_listChildren.GetFirst(); c; c = pGroup->m_listChildren.GetNext())
        v.push_back(static_cast<C3DContainer*>(static_cast<C3DTransform*>(c)));
    return v;
}

// The ids in the order of the nodes, separated by spaces, such as "3 5 8"; empty when no page is
// shown.
std::string MenusTest::PageIds()
{
    std::string s;
    for (C3DContainer* pNode : ItemNodes())
        s += (s.empty() ? "" : " ") + std::to_string(pNode->GetId());
    return s;
}

// The text is the data of the item's first callback child, read up to its terminating zero. No
// such child and a null pointer both give an empty string.
std::u16string MenusTest::TextOf(C3DContainer* pItem)
{
    for (void* c = pItem->m_listChildren.GetFirst(); c; c = pItem->m_listChildren.GetNext())
    {
        C3DContainer* pChild = static_cast<C3DContainer*>(static_cast<C3DTransform*>(c));
        if (pChild->GetKind() == CONTAINER_KIND_CALLBACK)
        {
            const void* pData = static_cast<C3DCallbackContainer*>(pChild)->GetData();
            return pData ? std::u16string(static_cast<const WCHAR*>(pData)) : std::u16string();
        }
    }
    return u"";
}

// Ends the input of one frame. Without it a button or character would still be set at the next
// Update and act again. The pointer's position stays.
void MenusTest::ClearInput()
{
    SSharedInfos* p = P();
    std::memset(p->m_bMouseDown, 0, sizeof(p->m_bMouseDown));
    std::memset(p->m_bMouseReleased, 0, sizeof(p->m_bMouseReleased));
    std::memset(p->m_bKeyPressed, 0, sizeof(p->m_bKeyPressed));
    p->m_wLastChar = 0;
}

// Scoring is off until a test asks for it. Both objects belong to the fixture, whose destructor
// takes them back from the world.
void MenusTest::UseScoring()
{
    m_scoring.m_pSharedInfos = P();
    m_pWorld->m_pNetworkEngine = &m_network;
    m_pWorld->m_pWebScoring = &m_scoring;
}

// Runs one whole frame with the first button set in the given array, which has to be one of the
// shared input's. The press position is set with the current one, so the press counts as made at
// the same point.
void MenusTest::PointerFrame(float x, float y, BYTE* pbButton)
{
    SSharedInfos* p = P();
    p->m_fMousePressX = p->m_fMouseX = x;
    p->m_fMousePressY = p->m_fMouseY = y;
    pbButton[0] = 1;
    M()->Update();
    M()->Render();
    ClearInput();
}

// A click is a single frame with the button reported as released; no frame with the button down
// comes before it.
void MenusTest::ClickAt(float x, float y)
{
    PointerFrame(x, y, P()->m_bMouseReleased);
}

// Clicks at the node's world position as it stands from earlier frames. False means that there is
// no page or no such node and no frame was run; true says only that the click was made.
bool MenusTest::ClickNode(DWORD dwId)
{
    C3DContainer* pNode = M()->m_pPageContainer ? M()->m_pPageContainer->FindById(dwId) : nullptr;
    if (!pNode)
        return false;
    ClickAt(pNode->m_vWorldPosition.x, pNode->m_vWorldPosition.y);
    return true;
}

// The button is down for this one frame and cleared afterwards, without a release being reported.
// A drag is a series of these calls at changing points.
void MenusTest::HoldAt(float x, float y)
{
    PointerFrame(x, y, P()->m_bMouseDown);
}

// Enters one character in a frame of its own; a longer text takes one call for each.
void MenusTest::Type(WCHAR c)
{
    P()->m_wLastChar = c;
    M()->Update();
    M()->Render();
    ClearInput();
}
} // namespace menus_test
