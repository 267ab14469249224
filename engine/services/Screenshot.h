// CScreenshot: a copy of the last frame in a screen-sized texture, drawn over the next frames with a falling
// alpha (the cross-fade of every screen change) or once as a frozen backdrop.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DEngine;
class C3DObject;
class C3DTexture;

class CScreenshot : public CWorldComponent
{
public:
    explicit CScreenshot(SSharedInfos* pSharedInfos);
    ~CScreenshot() override;

    using CWorldComponent::Load;
    HRESULT Unload() override;
    // Advances the fade.
    void Update() override;
    // Draws the fading copy while the alpha is not 0.
    void Render() override;
    // Makes the capture texture (sized for the renderer family) and the quad over the virtual screen.
    virtual HRESULT Load(DWORD dwFlags);

    // Copies the frame just drawn; rebuilds first when the back buffer changed size.
    void Capture(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel);
    // Draws the copy once with the alpha, in the part of the view's orientation.
    void DrawWithAlpha(BYTE byAlpha);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwLoadFlags;
    WORD m_wCaptureWidth;
    WORD m_wCaptureHeight;
    FLOAT m_fAlpha;
    FLOAT m_fFadeStep;
    C3DObject* m_pQuad;
    C3DTexture* m_pTexture;

private:
    C3DEngine* Engine() const;
};
