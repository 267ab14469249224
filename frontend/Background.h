// CBackground: the background picture, the loading sprites, the abuse and fade overlays and the intro logos.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;
class C3DTexture;

// Parts of the full-screen quads.
constexpr DWORD BACKGROUND_PART_LOGO = 0;
constexpr DWORD BACKGROUND_PART_ABUSE = 1;
constexpr DWORD BACKGROUND_PART_PICTURE = 2;
constexpr DWORD BACKGROUND_PART_FADE = 3;

class CBackground : public CWorldComponent
{
public:
    explicit CBackground(SSharedInfos* pSharedInfos);
    ~CBackground() override;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;

    // Called by the world; virtual so that tests can stand in for the background.
    virtual HRESULT LoadIntroLogo1();
    virtual HRESULT LoadIntroLogo2();
    virtual HRESULT LoadIntroLogo3();
    virtual HRESULT LoadIntroLogo4();
    virtual void ReleaseIntroLogo();
    virtual void RandomizeLoadingSprites();
    virtual HRESULT SetBackgroundTexture(const WCHAR* pszFileName);
    virtual void UpdateLogoTimer();
    virtual void UpdateLogoTimerAndReset();
    virtual void RenderLogo();
    virtual void RenderAbuse();
    virtual void RenderFade(BYTE byAlpha);
    virtual void RenderLoading();
    using CWorldComponent::Render;
    virtual void Render(BYTE bSmallSprite, BYTE bBigSprite, BYTE bBlack, BYTE bBackground);
    virtual void SkipLogo();

    SSharedInfos* m_pSharedInfos;
    FLOAT m_fLogoTimer = 0.0f;
    C3DObject* m_pQuads = nullptr;
    C3DObject* m_pSprites = nullptr;
    BYTE m_bSmallRandom = 1, m_bBigRandom = 1;
    DWORD m_dwAbuseColor = 0;
    C3DTexture* m_pDialogTexture = nullptr;
    C3DTexture* m_pBackgroundTexture = nullptr;
    INT m_nLogo = 2;
    C3DTexture* m_pLogoTexture = nullptr;
    FLOAT m_fLogoFrames = 0.0f;
    BYTE m_bSplash1 = 0, m_bSplash2 = 0;
};
