// A game world for the in-game interface's tests: the memory renderer, a pack of small pictures, the game and
// settings texts, a measuring font, a few game strings and a current level.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Param.h"
#include "engine/services/QuarnelFont.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "support/MemoryEngine.h"

namespace hud
{
// One text drawn by the font.
struct SDrawnText
{
    std::u16string strText;
    vec3 vPosition;
    DWORD dwFlags;
    DWORD dwColor;
    float fWidth, fHeight;
};

// A font whose every character is 10 units wide at the reference size of 30 (and as high as asked); it records
// what it is asked to draw.
class CMeasuringFont : public CQuarnelFont
{
public:
    explicit CMeasuringFont(SSharedInfos* pSharedInfos) : CQuarnelFont(pSharedInfos) {}
    vec3* MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight) override;
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor, float fWidth,
                   float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride) override;

    std::vector<SDrawnText> m_vDrawn;
};

// A level that counts the hint charges it is told of.
class CCountingLevel : public CHiddenObjectsLevel
{
public:
    CCountingLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CHiddenObjectsLevel(pSharedInfos, wIndex)
    {
        m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
    }
    INT OnHintCharged() override
    {
        ++m_iCharged;
        return 0;
    }
    bool IsHudHidden() override { return m_bHudHidden; }
    bool IsObjectListHidden() override { return m_bListHidden; }

    int m_iCharged = 0;
    bool m_bHudHidden = false;
    bool m_bListHidden = false;
};

// The fixture's game text and settings file (the components' sections, with the built-in values).
extern const char* const kGameText;
extern const char* const kSettingsText;
// The fixture's game text with the value of one key replaced.
std::string GameTextWith(const std::string& strKey, const std::string& strValue);
// Game strings of the fixture, by index.
extern const char16_t* const kGameStrings[];
constexpr int GAME_STRING_COUNT = 5;

// The game world around the components, on a renderer's shared-infos block: a pack of small pictures of one colour
// each, the game text and settings file, the measuring font, the game strings and one current level.
class CHudWorld
{
public:
    void StartWorld(SSharedInfos* pSharedInfos, C3DEngine* pEngine);
    void StopWorld();

    // Replaces the game text (before the component's load).
    void SetGameText(const std::string& strText);
    void SetSettingsText(const std::string& strText);
    // Frame units for the next steps.
    void SetFrameTime(double dTimeFactor) { p->m_dTimeFactor = dTimeFactor; }

    SSharedInfos* p = nullptr;
    std::string m_strGameText, m_strSettingsText;
    std::unique_ptr<CHiddenObjectsWorld> m_pWorld;
    SGameData* m_pData = nullptr; // the world's, or the fixture's own while the world has none
    std::unique_ptr<SGameData> m_pOwnedData;
    CMeasuringFont* m_pFont = nullptr; // owned by the world
    CCountingLevel* m_pLevel = nullptr;
    CLevel* m_apLevels[1] = {};
    std::unique_ptr<CParam> m_pGameText;
    std::filesystem::path m_dir;
};

// The world over the memory renderer.
class HudTest : public ::testing::Test, public CHudWorld
{
protected:
    void SetUp() override { StartWorld(r.m_pSharedInfos, r.m_pEngine); }
    void TearDown() override { StopWorld(); }

    // The renderer's texture list, to compare before a load and after its unload.
    size_t ListedTextures() { return E()->ListLength(E()->m_plistTextures); }
    C3DEngineMemory* E() const { return r.m_pEngine; }
    // The first index of the part drawn last, from the memory renderer's log (-1 when none).
    int LastSubmittedFirstIndex() const;

    SMemoryRenderer r;
};
} // namespace hud
