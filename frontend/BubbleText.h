// CBubbleText: the speech bubble (a nine-part frame and an arrow) behind a speaker's popup text.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;
class C3DTexture;
class CNinePartFrame;

// Textures of the frame, in the frame's part order.
constexpr DWORD BUBBLE_FRAME_TEXTURES = 9;

class CBubbleText : public CWorldComponent
{
public:
    explicit CBubbleText(SSharedInfos* pSharedInfos);
    ~CBubbleText() override;
    CBubbleText(const CBubbleText&) = delete;
    CBubbleText& operator=(const CBubbleText&) = delete;

    // Reads the sizes, loads the frame's nine textures and the arrow; fails on the first missing picture.
    HRESULT Load() override;
    // Gives back what Load took; a failed load has given back its part already.
    HRESULT Unload() override;
    // Places the bubble's centre at the point, taken from the centre of the virtual screen.
    virtual void SetPosition(const vec3* pPoint);
    virtual void RenderAlpha(BYTE byAlpha);

    // Called by the popup texts; virtual so that tests can stand in for the bubble.
    virtual void SetSize(FLOAT fTextWidth, FLOAT fTextHeight, BYTE bArrowLeft);

    SSharedInfos* m_pSharedInfos;
    FLOAT m_fBorder = 0.0f;
    CNinePartFrame* m_pFrame = nullptr;
    FLOAT m_fArrowWidth = 0.0f, m_fArrowHeight = 0.0f;
    C3DObject* m_pArrow = nullptr;
    FLOAT m_fMinWidth = 0.0f, m_fMinHeight = 0.0f;

private:
    HRESULT LoadParts();

    // The frame's textures, one reference each, given back at unload.
    C3DTexture* m_apFrameTextures[BUBBLE_FRAME_TEXTURES] = {};
};
