// CScreenshot: a copy of the last frame in a screen-sized texture, drawn over the next frames with a falling
// alpha (the cross-fade of every screen change) or once as a frozen backdrop; a backdrop can be kept aside from
// the captures that follow and given back.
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
    // Draws the backdrop once with the alpha, in the part of the view's orientation.
    void DrawWithAlpha(BYTE byAlpha);

    // Keeps the backdrop drawn now: the captures that follow go to a second texture (made on the first keep) and
    // leave it as it is, also through a rebuild for a resized back buffer. Without that texture nothing is kept.
    void KeepBackdrop();
    // The kept copy becomes the backdrop again (the last capture still fades out over it) and is no longer kept.
    void RestoreBackdrop();
    // The kept copy is no longer kept (the backdrop stays what it is).
    void ReleaseBackdrop();
    // Draws the kept copy once with the alpha, or the backdrop when none is kept.
    void DrawKeptWithAlpha(BYTE byAlpha);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwLoadFlags;
    WORD m_wCaptureWidth;
    WORD m_wCaptureHeight;
    FLOAT m_fAlpha;
    FLOAT m_fFadeStep;
    C3DObject* m_pQuad;
    // The last capture: the fading copy, and the backdrop unless a kept copy was given back.
    C3DTexture* m_pTexture;
    // The second capture texture, made by the first keep.
    C3DTexture* m_pSpareTexture;
    // The copy DrawWithAlpha draws, and the one kept from the captures (null when none is).
    C3DTexture* m_pBackdrop;
    C3DTexture* m_pKept;
    // A copy kept through a rebuild for a resized back buffer, with the quad made for its size: it lives while it is
    // kept or the backdrop (null when there is none).
    C3DTexture* m_pOldTexture;
    C3DObject* m_pOldQuad;

private:
    C3DEngine* Engine() const;
    // A zeroed texture of the capture size (each side a power of two on the OpenGL family); null on failure.
    C3DTexture* CreateCaptureTexture(DWORD* pdwWidth, DWORD* pdwHeight);
    void Draw(C3DTexture* pTexture, BYTE byAlpha);
    // Rebuilds for the back buffer's size; a kept copy stays, with its own quad.
    void Rebuild();
    // Gives back the copy of an earlier size once it is neither kept nor the backdrop.
    void DropOldCopyUnlessUsed();
    void DestroyOldCopy();
};
