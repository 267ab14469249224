// CHint: the hint timer that charges over time, the hints left and the hint animation over an object.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;
class C3DObject;
class C3DCallbackContainer;
class CManagedWorld;

// Hint animation states.
constexpr INT HINT_IDLE = 0;
constexpr INT HINT_FADING_IN = 1;
constexpr INT HINT_SHOWN = 2;
constexpr INT HINT_FADING_OUT = 3;
// Timer dial frames: 0 empty to 14 full; 15 the disabled look.
constexpr BYTE HINT_FRAME_FULL = 14;
constexpr BYTE HINT_FRAME_DISABLED = 15;
// A saved hint count that is not set (a save of no game): read as the start count.
constexpr WORD HINT_COUNT_UNSET = 0xFFFF;

class CHint : public CBaseObject
{
public:
    explicit CHint(SSharedInfos* pSharedInfos);
    ~CHint() override;
    CHint(const CHint&) = delete;
    CHint& operator=(const CHint&) = delete;

    virtual HRESULT Load();
    virtual HRESULT Unload();
    virtual void Update();
    virtual void Render();

    // Called by the world, the levels and the tooltips; virtual so that tests can stand in for the hint.
    virtual HRESULT ReadSoundIndex(CStream* pStream);
    virtual void LoadSound();
    virtual void RenderHint();
    virtual void Recharge();
    virtual void RenderTimer(FLOAT fY);
    virtual void RenderTimerPreview(FLOAT fY);
    // 0 when a hint was spent.
    virtual HRESULT OnTimerClick();
    // The press and the release of the click both lie on the timer, whether it spends a hint or not.
    virtual bool IsTimerClicked();
    // The position is a place of the scene, drawn under the camera; with bOnTop (a hint over the interface) it is
    // a place of the virtual screen.
    virtual void StartHint(const vec3* pPosition, FLOAT fParallaxX, FLOAT fParallaxY, BYTE bOnTop);
    virtual void StopHint();
    virtual HRESULT ResetHint();
    virtual void AddHints(WORD wCount);
    virtual void FillCharge();
    virtual void EmptyCharge();
    virtual void SetEnabled(BYTE bEnabled);
    virtual void UpdateCountText();
    virtual HRESULT WriteState(CStream* pStream);
    virtual HRESULT ReadState(CStream* pStream);

    // Writes "%s_menu_hint.raw": the data header with the application name, then the sound index (its low 16 bits
    // are the number), which ReadSoundIndex reads after the header.
    static HRESULT WriteSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex);

    SSharedInfos* m_pSharedInfos;
    BYTE m_bTimerEnabled = 1;
    BYTE m_byTimerFrame = 0;
    FLOAT m_fChargeFrames = 0.0f;
    FLOAT m_fCharge = 0.0f;
    FLOAT m_fTimerHalfWidth = 0.0f;
    vec3 m_vTimerPos = {0.0f, 0.0f, 0.0f};
    C3DObject* m_pTimerObject = nullptr;
    C3DObject* m_pHintObject = nullptr;
    INT m_iHintState = HINT_IDLE;
    FLOAT m_fHintAngle = 0.0f;
    FLOAT m_fHintProgress = 0.0f;
    FLOAT m_fHintFadeInSpeed = 0.0f, m_fHintShowSpeed = 0.0f, m_fHintFadeOutSpeed = 0.0f;
    vec3 m_vHintPos = {0.0f, 0.0f, 0.0f};
    FLOAT m_fHintParallaxX = 0.0f, m_fHintParallaxY = 0.0f;
    BYTE m_bHintOnTop = 0;
    WORD m_wMaxHints = 0;
    WORD m_wMinStarHints = 0;
    WORD m_wStartHints = 0;
    WORD m_wHintsLeft = 0;
    WORD m_wHintSoundIndex = 0xFFFF;
    C3DCallbackContainer* m_pCountText = nullptr;

private:
    CManagedWorld* World() const;
    // The dial frame for the charge: 0 to 14, 14 only when full.
    void SetFrameFromCharge();
    // Tells the current level that the timer is full.
    void NotifyCharged();
    // Strictly inside the timer's square.
    bool InTimerSquare(FLOAT fX, FLOAT fY) const;
};
