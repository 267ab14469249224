// A game world for the popup text, bubble, layered screen and background tests, over any loaded renderer: a pack
// of small pictures, the game text of their sections, a charset font whose glyphs are one character width wide,
// the strings manager's symbols and stand-ins for the labels, the menus and the bubble.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Param.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/SceneLabels.h"
#include "support/MemoryEngine.h"

class C3DEngine;

namespace texts_test
{
// One text the font was asked to draw.
struct SDrawnText
{
    std::u16string strText;
    vec3 vPosition;
    DWORD dwFlags;
    DWORD dwColor;
    float fWidth, fHeight;
};

// Codes 33 to 126 are solid glyphs and the space a clear one, each one character width wide; it records what it
// draws before drawing it.
class CFixedFont : public CCharsetFont
{
public:
    using CCharsetFont::CCharsetFont;
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor, float fWidth,
                   float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride) override;
    DWORD WrapText(float fWidth, float fIgnored, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                   WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter) override;

    std::vector<SDrawnText> m_vDrawn;
    WORD m_wLastWrapWidth = 0;
};

// One ShowLabel call.
struct SShownLabel
{
    DWORD dwLabel;
    float fProgress;
};

// Labels of the fixture's own table; records what it is asked to show.
class CLabelsDouble : public CSceneLabels
{
public:
    explicit CLabelsDouble(SSharedInfos* p);
    ~CLabelsDouble() override;
    void ShowLabel(DWORD dwLabel, FLOAT fProgress) override { m_vShown.push_back({dwLabel, fProgress}); }
    // Label i: its part (and object) i, its width and side; the object's centre is where its bubble goes.
    void AddLabel(WORD wWidth, DWORD dwSide, vec3 vCentre);

    std::vector<SSceneLabel> m_vLabels;
    std::vector<SSceneObject> m_vObjects;
    std::vector<SShownLabel> m_vShown;
};

// Menus that count the click sounds.
class CMenusDouble : public CMenus
{
public:
    using CMenus::CMenus;
    void PlayClickSound() override { ++m_nClicks; }
    int m_nClicks = 0;
};

// A bubble that records the popup's calls.
class CBubbleDouble : public CBubbleText
{
public:
    using CBubbleText::CBubbleText;
    void SetSize(FLOAT fWidth, FLOAT fHeight, BYTE bLeft) override
    {
        m_vSize = {fWidth, fHeight, 0.0f};
        m_bLeft = bLeft;
        ++m_nSized;
    }
    void SetPosition(const vec3* p) override { m_vPosition = *p; }
    void RenderAlpha(BYTE byAlpha) override { m_vAlphas.push_back(byAlpha); }

    vec3 m_vSize{};
    BYTE m_bLeft = 0;
    int m_nSized = 0;
    vec3 m_vPosition{};
    std::vector<BYTE> m_vAlphas;
};

// One picture of the pack: a size and the colour of each quarter (top left, top right, bottom left, bottom
// right), R, G, B, A.
struct SPicture
{
    std::string strName;
    uint32_t dwSize;
    BYTE quarters[4][4];
};

// The pictures the fixture's game text names, with distinct colours.
const std::vector<SPicture>& DefaultPictures();

class CTextsWorld
{
public:
    // Over a shared-infos block whose renderer is loaded; the pack and the data folder go under a folder of the
    // test. Pictures missing from the list are missing from the pack.
    void Start(SSharedInfos* p, C3DEngine* pEngine, const std::vector<SPicture>& pictures = DefaultPictures());
    // Deletes the labels, menus and bubble the world holds and the world itself (before the renderer goes).
    void Stop();

    // Changes the game text (before a component's load): the fixture's text with one line replaced by another
    // (an empty replacement removes it).
    void ReplaceGameLine(const std::string& strLine, const std::string& strBy);
    // Writes a JPEG splash picture "splashscreen_N_1024x768.jpg" of one colour into the data folder.
    void WriteSplash(int iSplash, const BYTE rgb[3]);
    // The labels, menus and bubble stand-ins, made on first use and given to the world.
    CLabelsDouble* Labels();
    CMenusDouble* Menus();
    CBubbleDouble* Bubble();
    // The symbols of the strings manager (the built-in table unless a test changes it) and the text mode.
    void UseIndexedMode(bool bIndexed);

    SSharedInfos* p = nullptr;
    C3DEngine* m_pEngine = nullptr;
    std::unique_ptr<CHiddenObjectsWorld> m_pWorld;
    std::unique_ptr<SGameData> m_pData;
    CFixedFont* m_pFont = nullptr;         // owned by the world
    CStringsManager* m_pStrings = nullptr; // owned by the world
    C3DTexture* m_pFontTexture = nullptr;
    std::filesystem::path m_dir;

private:
    void SetGameText();

    std::string m_strGameText;
    std::unique_ptr<CParam> m_pGameParam;
};

// The world over the memory renderer.
class TextsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_world.Start(m_r.m_pSharedInfos, m_r.m_pEngine); }
    void TearDown() override { m_world.Stop(); }
    C3DEngineMemory* E() { return m_r.m_pEngine; }
    size_t ListedTextures() { return E()->ListLength(E()->m_plistTextures); }

    SMemoryRenderer m_r;
    CTextsWorld m_world;
};

// Game-text lines of the bubble, loading, logo and abuse sections as the fixture has them.
extern const char* const kFixtureGameText;
} // namespace texts_test
