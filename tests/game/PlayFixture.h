// Stand-ins for the camera and pointer tests: a level whose stage answers are fields, a toolbar of a given
// size that takes no input, a drag inertia that records its calls and a world with the math service.
#pragma once

#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "game/FlowWorld.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"

namespace play_test
{
// The stage answers the camera and the click road ask for, and the clicks that reach the level.
struct SStageAnswers
{
    DWORD dwLock = 0;
    bool bQuiz = false;
    FLOAT fZoomRatio = 0.0f;
    bool bHandlesDrag = false;
    bool bPanInverted = false;
    bool bHudHidden = false;
    bool bHintDisabled = true;
    bool bListHidden = false;
    bool bFarEdge = false;
    bool bPinFarX = false;
    bool bPinFarY = false;
    bool bCanZoom = true;
    bool bIgnoresMisses = false;
    HRESULT hrClick = 0;
};

// A hidden-object level whose queries are the answers above; the clicks it receives are recorded.
class CAnswerLevel : public CHiddenObjectsLevel
{
public:
    CAnswerLevel(SSharedInfos* pInfos, WORD wIndex, FLOAT fWidth, FLOAT fHeight) : CHiddenObjectsLevel(pInfos, wIndex)
    {
        m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
        m_fBackgroundWidth = fWidth;
        m_fBackgroundHeight = fHeight;
    }
    DWORD IsCameraLocked() override { return a.dwLock; }
    bool IsQuizStage() override { return a.bQuiz; }
    FLOAT GetZoomRatio() override { return a.fZoomRatio; }
    bool HandlesDrag() override { return a.bHandlesDrag; }
    bool IsPanInverted() override { return a.bPanInverted; }
    bool IsHudHidden() override { return a.bHudHidden; }
    bool IsObjectListHidden() override { return a.bListHidden; }
    bool IgnoresMisses() override { return a.bIgnoresMisses; }
    bool IsHintDisabled() override { return a.bHintDisabled; }
    bool StartsAtFarEdge() override { return a.bFarEdge; }
    bool PinsViewFarX() override { return a.bPinFarX; }
    bool PinsViewFarY() override { return a.bPinFarY; }
    bool CanZoom() override { return a.bCanZoom; }
    HRESULT OnClick(FLOAT fX, FLOAT fY) override
    {
        m_vClicks.push_back({fX, fY, 0.0f});
        return a.hrClick;
    }
    HRESULT OnPointerUp(FLOAT fX, FLOAT fY) override
    {
        m_vReleases.push_back({fX, fY, 0.0f});
        return 0;
    }

    SStageAnswers a;
    std::vector<vec3> m_vClicks;
    std::vector<vec3> m_vReleases;
};

// A toolbar of a given menubar width and bar height that lets every pointer event through.
class CSizedToolbar : public CToolbar
{
public:
    CSizedToolbar(SSharedInfos* pInfos, FLOAT fMenubarWidth, FLOAT fBarHeight) : CToolbar(pInfos)
    {
        m_fMenubarWidth = fMenubarWidth;
        m_iLayout = 1;
        m_layouts[1].fHeight = fBarHeight;
    }
    HRESULT OnPointerDown(FLOAT, FLOAT) override { return RESULT_FAILED; }
    HRESULT OnPointerMove(FLOAT, FLOAT, FLOAT*) override { return RESULT_FAILED; }
    HRESULT OnPointerUp(FLOAT, FLOAT) override { return RESULT_FAILED; }
    HRESULT OnButton() override { return RESULT_FAILED; }
    HRESULT IsOnHud(FLOAT, FLOAT) override { return RESULT_FAILED; }
    HRESULT SetLayout(INT iLayout) override
    {
        m_vLayouts.push_back(iLayout);
        return 0;
    }
    std::vector<INT> m_vLayouts;
};

// Records "press", "move" and "release" in order.
class CRecordingInertia : public CInertiaPosition
{
public:
    using CInertiaPosition::CInertiaPosition;
    void Press(FLOAT, FLOAT) override { m_vCalls.push_back("press"); }
    void Move(FLOAT, FLOAT) override { m_vCalls.push_back("move"); }
    void Release(FLOAT, FLOAT) override { m_vCalls.push_back("release"); }
    std::vector<std::string> m_vCalls;
};

// The flow tests' world with the math service, a 64-pixel menubar and a 96-pixel bar, and one level of
// 1024 x 768 current in the game state.
class CPlayWorld : public CFlowWorld
{
public:
    CPlayWorld() : m_level(Infos(), 0, 1024.0f, 768.0f)
    {
        Infos()->m_pMath = &m_math;
        Data()->m_fMaxZoomRatio = 1.0f;
        Data()->m_fBackgroundTextureWidth = 1024.0f;
        Data()->m_fBackgroundTextureHeight = 768.0f;
        m_pSizedToolbar = Own(&m_pToolbar, new CSizedToolbar(Infos(), 64.0f, 96.0f));
        UseLevels({&m_level}, 0);
    }
    ~CPlayWorld() override { Infos()->m_pMath = nullptr; }
    CPlayWorld(const CPlayWorld&) = delete;
    CPlayWorld& operator=(const CPlayWorld&) = delete;

    C3DMath m_math;
    CAnswerLevel m_level;
    CSizedToolbar* m_pSizedToolbar = nullptr;
};
} // namespace play_test
