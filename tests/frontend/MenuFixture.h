// The menus over the memory back end: a font of fixed glyph widths, a strings table whose entries name their
// item, stand-ins for the world's operations and for sounds, and the menu data read through its own writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSound.h"
#include "engine/core/ParamStatic.h"
#include "engine/network/NetworkEngine.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/services/BrightnessManager.h"
#include "frontend/Menus.h"
#include "frontend/WebScoring.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "support/MemoryEngine.h"

namespace menus_test
{
// A sound that counts its plays.
class CCountingSound : public CAudioSound
{
public:
    explicit CCountingSound(SSharedInfos* p) : CAudioSound(p, 0, 0) {}
    HRESULT Play() override
    {
        ++m_nPlays;
        return RESULT_OK;
    }
    HRESULT Stop() override { return RESULT_OK; }
    HRESULT Pause() override { return RESULT_OK; }
    FLOAT GetSpeed() override { return 1.0f; }
    HRESULT SetSpeed(FLOAT) override { return RESULT_OK; }
    FLOAT GetPan() override { return 0.0f; }
    HRESULT SetPan(FLOAT) override { return RESULT_OK; }
    FLOAT GetVolume() override { return 1.0f; }
    HRESULT SetVolume(FLOAT) override { return RESULT_OK; }
    HRESULT SetLoop(BYTE) override { return RESULT_OK; }
    BYTE IsPlaying() override { return 0; }
    HRESULT SetPosition(DWORD) override { return RESULT_OK; }
    HRESULT Rewind() override { return RESULT_OK; }
    HRESULT SetPosition3D(FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT SetVelocity3D(FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT LoadFromAddress(const void*, DWORD, const WCHAR*) override { return RESULT_OK; }
    HRESULT LoadFromPacker(SPackerFile*) override { return RESULT_OK; }
    HRESULT LoadFromFile(const WCHAR*, BYTE) override { return RESULT_OK; }

    int m_nPlays = 0;
};

class CSilentAudioEngine : public CAudioEngine
{
public:
    using CAudioEngine::CAudioEngine;
    CAudioSound* CreateSound(DWORD, DWORD) override { return nullptr; }
    HRESULT DestroySound(CAudioSound*) override { return RESULT_OK; }
};

// A score client that records what the menus ask of it and answers nothing.
class CScoringDouble : public CWebScoring
{
public:
    using CWebScoring::CWebScoring;
    void Reset() override { m_vCalls.push_back("Reset"); }
    HRESULT SendSetUser() override
    {
        m_vCalls.push_back("SendSetUser");
        return m_hrSend;
    }
    void QueueScores(BYTE byProfile, BYTE byMode) override
    {
        m_vCalls.push_back("QueueScores " + std::to_string(byProfile) + " " + std::to_string(byMode));
    }
    HRESULT SendNextScore() override
    {
        m_vCalls.push_back("SendNextScore");
        return m_hrSend;
    }

    std::vector<std::string> m_vCalls;
    HRESULT m_hrSend = RESULT_OK;
};

// The world operations the menus call, recorded as text.
class CMenuTestWorld : public CHiddenObjectsWorld
{
public:
    HRESULT ReturnToMenu() override;
    void ResumeGame() override;
    INT ShowTutorial(DWORD dwKind) override;
    void ChangeLanguage(INT iLanguage) override;
    void OpenUrlOnExit(const WCHAR* pszUrl) override;
    void QuitGame() override;
    HRESULT EraseProfile(INT iMode, INT iSlot, BYTE bClearName) override;
    void SetSoundsVolume(FLOAT fVolume) override;
    void SetMusicVolume(FLOAT fVolume, BYTE bStop) override;
    HRESULT SaveGame(INT iSlot, INT iMode) override;
    HRESULT SaveOptions() override;
    bool IsSaveDamaged(INT iMode, INT iSlot) const override;
    HRESULT PlayBonusLevel(INT iLevel) override;
    void DropGame() override;

    // The calls since the last Take, joined by "; ".
    std::string Take();

    std::vector<std::string> m_vCalls;
    // The (mode, slot) pairs whose saves are damaged.
    std::vector<std::pair<INT, INT>> m_vDamaged;
};

// Entry k of the strings table reads "I<100 - k>", and the menu data maps item i to entry 100 - i, so an item
// shows "I<its id>" only through its string index.
std::u16string ItemText(DWORD dwId);

class MenusTest
{
public:
    MenusTest();
    ~MenusTest();
    MenusTest(const MenusTest&) = delete;
    MenusTest& operator=(const MenusTest&) = delete;

    SSharedInfos* P() { return m_r.m_pSharedInfos; }
    C3DEngineMemory* E() { return m_r.m_pEngine; }
    SGameData* D() { return m_pData.get(); }
    CMenuTestWorld* W() { return m_pWorld; }
    CMenus* M() { return m_pMenus; }

    // Makes the languages of the list the available ones, the current one given.
    void SetLanguages(const std::vector<int>& languages, int iCurrent);
    // The page's item nodes in layout order: the children of the page's group node.
    std::vector<C3DContainer*> ItemNodes();
    // "id" for each item node of the page shown, joined by blanks.
    std::string PageIds();
    // The text a node's text child shows.
    std::u16string TextOf(C3DContainer* pItem);
    // One frame of the menus with the pointer pressed and now at a position and a button table's left entry set.
    void PointerFrame(float x, float y, BYTE* pbButton);
    // A left click released over the position (pressed there), then one frame of the menus.
    void ClickAt(float x, float y);
    // A left click on the centre of the page node with that id; false when the page has no such node.
    bool ClickNode(DWORD dwId);
    // The left button held at a position (pressed there) for one frame.
    void HoldAt(float x, float y);
    // One typed character, then one frame.
    void Type(WCHAR c);
    // Clears the frame's input edges.
    void ClearInput();
    // A network engine and the score client double become the world's.
    void UseScoring();

    SMemoryRenderer m_r;
    CMenuTestWorld* m_pWorld = nullptr;
    std::unique_ptr<SGameData> m_pData;
    std::unique_ptr<CParamStatic> m_pGameParam;
    std::unique_ptr<CParamStatic> m_pSettings;
    CSilentAudioEngine m_audio{nullptr};
    CBrightnessManager m_brightness{nullptr};
    CNetworkEngine m_network{nullptr};
    CScoringDouble m_scoring{nullptr};
    CCountingSound* m_apSounds[2] = {};
    CMenus* m_pMenus = nullptr;
    // Sound of the menu data's click sound.
    WORD m_wClickSound = 1;
};

// Texture names the fixture's resource callback refuses (source kind 1).
extern std::vector<std::u16string> g_vMissingTextures;
} // namespace menus_test
