// The game world over the memory back end with a stand-in for every component: each stand-in records its
// calls in one journal and fails the step a test names; a test pack holds the demo's fonts, strings and
// settings file and the headers of the game files the load opens.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ParamStatic.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"

namespace world_test
{
// What the stand-ins share: the names of the calls that fail and the journal of every call.
struct SStage
{
    std::set<std::string> fails;
    std::vector<std::string> journal;

    // Records "what" and answers as the test asked for it.
    HRESULT Call(const std::string& strWhat)
    {
        journal.push_back(strWhat);
        return fails.count(strWhat) ? RESULT_FAILED : RESULT_OK;
    }
    bool Saw(const std::string& strWhat) const;
};

// The state a stand-in saves: its name's bytes, so that a literal table shows whose state stands where.
HRESULT WriteTag(CStream* pStream, const char* pszTag);
HRESULT ReadTag(CStream* pStream, const char* pszTag);

// A component whose load and unload are recorded under its name, and whose deletion is too.
template <typename TBase> class TComponentDouble : public TBase
{
public:
    TComponentDouble(SSharedInfos* p, SStage* s, std::string strName) : TBase(p), m_s(s), m_strName(std::move(strName))
    {
    }
    ~TComponentDouble() override { m_s->journal.push_back("delete " + m_strName); }
    using TBase::Load;
    HRESULT Load() override { return m_s->Call(m_strName + ".Load"); }
    HRESULT Unload() override { return m_s->Call(m_strName + ".Unload"); }
    SStage* m_s;
    std::string m_strName;
};

class CToolbarDouble : public TComponentDouble<CToolbar>
{
public:
    CToolbarDouble(SSharedInfos* p, SStage* s) : TComponentDouble(p, s, "toolbar") {}
    HRESULT WriteState(CStream* pStream) override { return WriteTag(pStream, "TB"); }
    HRESULT ReadState(CStream* pStream) override { return ReadTag(pStream, "TB"); }
};

// The hint's state as the hint writes it: enabled, charge, hints left.
class CHintDouble : public TComponentDouble<CHint>
{
public:
    CHintDouble(SSharedInfos* p, SStage* s) : TComponentDouble(p, s, "hint") {}
    HRESULT ReadSoundIndex(CStream*) override { return m_s->Call("hint.ReadSoundIndex"); }
    HRESULT WriteState(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream) override;
};

class CStarsDouble : public TComponentDouble<CStars>
{
public:
    CStarsDouble(SSharedInfos* p, SStage* s) : TComponentDouble(p, s, "stars") {}
    HRESULT ReadSoundIndex(CStream*) override { return m_s->Call("stars.ReadSoundIndex"); }
};

class CBackgroundDouble : public TComponentDouble<CBackground>
{
public:
    CBackgroundDouble(SSharedInfos* p, SStage* s, INT iLogo) : TComponentDouble(p, s, "background") { m_nLogo = iLogo; }
};

class CParticulesDouble : public TComponentDouble<CParticules>
{
public:
    CParticulesDouble(SSharedInfos* p, SStage* s) : TComponentDouble(p, s, "particules") {}
    using TComponentDouble::Load;
    HRESULT Load(const SParticuleSize* pSizes) override
    {
        m_sizes.assign(pSizes, pSizes + 20);
        return m_s->Call("particules.Load");
    }
    void SetKinds(DWORD dwMask) override { m_dwKinds = dwMask; }
    void SetTextCallback(PFCONTAINERDRAW pfCallback) override { m_pfText = pfCallback; }
    void SetTextUserData(void* pUserData) override { m_pTextUser = pUserData; }
    std::vector<SParticuleSize> m_sizes;
    DWORD m_dwKinds = 0;
    PFCONTAINERDRAW m_pfText = nullptr;
    void* m_pTextUser = nullptr;
};

using CBordersDouble = TComponentDouble<CBorders>;
using CFlashlightDouble = TComponentDouble<CFlashlight>;
using CBubbleTextDouble = TComponentDouble<CBubbleText>;
using CInertiaDouble = TComponentDouble<CInertiaPosition>;

class CTouchScreenDouble : public TComponentDouble<CTouchScreen>
{
public:
    CTouchScreenDouble(SSharedInfos* p, SStage* s) : TComponentDouble(p, s, "touch") {}
    using TComponentDouble::Load;
    HRESULT Load(FLOAT fHalfSize, DWORD dwColor, const WCHAR* pszSection, const WCHAR* pszKey) override
    {
        m_fHalf = fHalfSize;
        m_dwColor = dwColor;
        m_strKey = std::u16string(pszSection) + u"/" + pszKey;
        return m_s->Call("touch.Load");
    }
    FLOAT m_fHalf = 0;
    DWORD m_dwColor = 0;
    std::u16string m_strKey;
};

class CLayeredDouble : public CScreenLayeredMenu
{
public:
    CLayeredDouble(SSharedInfos* p, SStage* s, WORD wInstance)
        : CScreenLayeredMenu(p, wInstance), m_s(s), m_strName(wInstance ? "outro" : "intro")
    {
    }
    ~CLayeredDouble() override { m_s->journal.push_back("delete " + m_strName); }
    HRESULT Init() override { return m_s->Call(m_strName + ".Init"); }
    HRESULT Release() override { return m_s->Call(m_strName + ".Release"); }
    HRESULT ReadDefinition(CStream*) override { return m_s->Call(m_strName + ".ReadDefinition"); }
    SStage* m_s;
    std::string m_strName;
};

class CMenusDouble : public CMenus
{
public:
    CMenusDouble(SSharedInfos* p, SStage* s) : CMenus(p), m_s(s) {}
    ~CMenusDouble() override { m_s->journal.push_back("delete menus"); }
    HRESULT Read(CStream*) override { return m_s->Call("menus.Read"); }
    HRESULT Load() override { return m_s->Call("menus.Load"); }
    HRESULT Unload() override { return m_s->Call("menus.Unload"); }
    HRESULT ShowPage(INT iPage) override { return m_s->Call("menus.ShowPage " + std::to_string(iPage)); }
    SStage* m_s;
};

class CPopupTextDouble : public CPopupText
{
public:
    CPopupTextDouble(SSharedInfos* p, SStage* s, int iNumber)
        : CPopupText(p), m_s(s), m_strName("popup" + std::to_string(iNumber))
    {
    }
    ~CPopupTextDouble() override { m_s->journal.push_back("delete " + m_strName); }
    HRESULT Create(FLOAT fWidth, FLOAT fHeight) override
    {
        m_fWidth = fWidth;
        m_fHeight = fHeight;
        return m_s->Call(m_strName + ".Create");
    }
    HRESULT Unload() override { return m_s->Call(m_strName + ".Unload"); }
    void Clear() override
    {
        m_s->Call(m_strName + ".Clear");
        m_nStringIndex = -1;
    }
    void SetText(INT iStringIndex, const WCHAR* pszText) override
    {
        m_s->Call(m_strName + ".SetText " + std::to_string(iStringIndex));
        m_nStringIndex = iStringIndex;
        m_strText = pszText ? pszText : u"";
    }
    SStage* m_s;
    std::string m_strName;
    FLOAT m_fWidth = 0, m_fHeight = 0;
    std::u16string m_strText;
};

// A hidden-object level of n stages whose state and progress are tags.
class CLevelDouble : public CHiddenObjectsLevel
{
public:
    CLevelDouble(SSharedInfos* p, SStage* s, WORD wIndex, DWORD dwStages);
    ~CLevelDouble() override;
    HRESULT Release() override { return m_s->Call(m_strName + ".Release"); }
    SStageBase* GetStage(DWORD dwStage) override { return dwStage < m_vStages.size() ? &m_vStages[dwStage] : nullptr; }
    HRESULT WriteState(CStream* pStream) override { return WriteTag(pStream, m_strName.c_str()); }
    HRESULT ReadState(CStream* pStream, DWORD) override { return ReadTag(pStream, m_strName.c_str()); }
    HRESULT WriteProgress(CStream* pStream) override { return WriteTag(pStream, ("P" + m_strName).c_str()); }
    HRESULT ReadProgress(CStream* pStream, DWORD) override { return ReadTag(pStream, ("P" + m_strName).c_str()); }
    void RearmAmbientSounds() override { m_s->Call(m_strName + ".RearmAmbientSounds"); }
    SStage* m_s;
    std::string m_strName;
    std::vector<SHiddenObjectsStage> m_vStages;
};

class CTooltipDouble : public CTooltipZone
{
public:
    CTooltipDouble(SSharedInfos* p, SStage* s, WORD wIndex);
    ~CTooltipDouble() override { m_s->journal.push_back("delete " + m_strName); }
    HRESULT Release() override { return m_s->Call(m_strName + ".Release"); }
    HRESULT WriteState(CStream* pStream) override { return WriteTag(pStream, m_strName.c_str()); }
    HRESULT ReadState(CStream* pStream, DWORD) override { return ReadTag(pStream, m_strName.c_str()); }
    HRESULT WriteProgress(CStream* pStream) override { return WriteTag(pStream, ("P" + m_strName).c_str()); }
    HRESULT ReadProgress(CStream* pStream, DWORD) override
    {
        m_s->Call(m_strName + ".ReadProgress");
        return ReadTag(pStream, ("P" + m_strName).c_str());
    }
    SStage* m_s;
    std::string m_strName;
};

class CClockDouble : public CSceneTimer
{
public:
    CClockDouble(SSharedInfos* p, SStage* s) : CSceneTimer(p, 0), m_s(s) {}
    ~CClockDouble() override { m_s->journal.push_back("delete clock"); }
    HRESULT Release() override { return m_s->Call("clock.Release"); }
    HRESULT WriteState(CStream* pStream) override { return WriteTag(pStream, "CK"); }
    HRESULT ReadState(CStream* pStream, DWORD) override { return ReadTag(pStream, "CK"); }
    SStage* m_s;
};

// The game world with the stand-ins. Its game preparation makes m_vStages.size() hidden-object levels (level
// i with m_vStages[i] stages), m_dwTooltips tooltips and the clock, and counts m_dwObjects objects.
class CTestGameWorld : public CHiddenObjectsWorld
{
public:
    explicit CTestGameWorld(SStage* pStage) : m_s(pStage) {}
    ~CTestGameWorld() override { m_s->journal.push_back("delete world"); }

    HRESULT OnPrepareGame() override;
    HRESULT LoadLanguage(INT iLanguage) override { return m_s->Call("LoadLanguage " + std::to_string(iLanguage)); }
    // Makes the levels, tooltips and clock as the game preparation does, without the load.
    void MakeElements();

    using CHiddenObjectsWorld::CreateToolbar;
    using CHiddenObjectsWorld::WriteUserFile;

    SStage* m_s;
    INT m_iFirstLogo = 0;
    // Called with each level the preparation makes, to shape its stages.
    std::function<void(CLevelDouble*)> m_fnShapeLevel;
    std::vector<DWORD> m_vStages;
    DWORD m_dwTooltips = 0;
    DWORD m_dwObjects = 0;

protected:
    CToolbar* CreateToolbar() override { return new CToolbarDouble(m_pSharedInfos, m_s); }
    CBorders* CreateBorders() override { return new CBordersDouble(m_pSharedInfos, m_s, "borders"); }
    CHint* CreateHint() override { return new CHintDouble(m_pSharedInfos, m_s); }
    CStars* CreateStars() override { return new CStarsDouble(m_pSharedInfos, m_s); }
    CBackground* CreateBackground() override { return new CBackgroundDouble(m_pSharedInfos, m_s, m_iFirstLogo); }
    CParticules* CreateParticules() override { return new CParticulesDouble(m_pSharedInfos, m_s); }
    CFlashlight* CreateFlashlight() override { return new CFlashlightDouble(m_pSharedInfos, m_s, "flashlight"); }
    CBubbleText* CreateBubbleText() override { return new CBubbleTextDouble(m_pSharedInfos, m_s, "bubble"); }
    CTouchScreen* CreateTouchScreen() override { return new CTouchScreenDouble(m_pSharedInfos, m_s); }
    CInertiaPosition* CreateInertiaPosition() override
    {
        return new CInertiaDouble(m_pSharedInfos, m_s, m_pGameInertia ? "creditsinertia" : "gameinertia");
    }
    CScreenLayeredMenu* CreateLayeredScreen(WORD wInstance) override
    {
        return new CLayeredDouble(m_pSharedInfos, m_s, wInstance);
    }
    CMenus* CreateMenus() override { return new CMenusDouble(m_pSharedInfos, m_s); }
    CPopupText* CreatePopupText() override { return new CPopupTextDouble(m_pSharedInfos, m_s, m_iPopups++); }

private:
    int m_iPopups = 0;
};

// The pack entries of a load that succeeds: the demo's fonts and strings, the settings file and the game
// files' headers. False when the demo content was not built.
bool GamePackEntries(std::vector<std::pair<std::string, std::vector<BYTE>>>* pEntries);
// The demo's settings file with extra lines put first in their sections (the first occurrence wins).
std::string SettingsText(const std::string& strFirst = "");
// The built-in game text with lines that come before it.
std::string GameText(const std::string& strFirst = "");
std::vector<BYTE> Bytes(const std::string& s);
// The header of a game data file as the game reads it, with the body after it.
std::vector<BYTE> RawFile(const std::vector<BYTE>& body = {});

// A folder of the test's own holding "user", the user data folder (APPDATA points at it) and
// Data_full_Win32; with bEnter it is the working folder while it lives, and BRANNOC_LOG_ALL is set.
class CScratchFolder
{
public:
    explicit CScratchFolder(bool bEnter);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    // A file of the user data folder, by the game's name for it.
    std::string UserFile(const std::string& strName) const;

    std::string m_strDir;

private:
    bool m_bEntered;
    char m_szOldDir[4096] = {};
};

// A loaded (or failed) game world in a folder of its own: the working folder holds Data_full_Win32/ with the
// pack, APPDATA a user folder, BRANNOC_LOG_ALL writes the steps to the log.
class CWorldHarness
{
public:
    CWorldHarness();
    ~CWorldHarness();

    // Writes the pack (the load's entries, then the changes: an empty name drops the entry).
    void WritePack(const std::vector<std::pair<std::string, std::vector<BYTE>>>& changes = {});
    // SetParameters with the game text, the memory renderer, then the load.
    HRESULT Load(const std::string& strGameText = GameText());
    // The world's Unload; the log then holds the modules' leak lines, if any.
    HRESULT Unload();
    std::string Log() const;
    std::string UserFile(const std::string& strName) const { return m_folder.UserFile(strName); }

    CScratchFolder m_folder{true};
    SStage m_stage;
    std::unique_ptr<CTestGameWorld> m_pWorld;
    bool m_bContent = false;

private:
    std::unique_ptr<CParamStatic> m_pEngineParam, m_pGameParam;
    std::string m_strGameText;
};
} // namespace world_test
