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
// Parts of the loading sprites.
constexpr DWORD BACKGROUND_SPRITE_SMALL = 0;
constexpr DWORD BACKGROUND_SPRITE_BIG = 1;

class CBackground : public CWorldComponent
{
public:
    explicit CBackground(SSharedInfos* pSharedInfos);
    ~CBackground() override;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Builds the quads and sprites, loads the backdrop and sprite pictures, checks the logo keys and loads the
    // first intro picture. A failed load gives back what it took.
    HRESULT Load() override;
    HRESULT Unload() override;

    // Called by the world; virtual so that tests can stand in for the background.
    // Each loads its intro picture into the logo texture; fails when the place has no picture or it is the one
    // already loaded.
    virtual HRESULT LoadIntroLogo1();
    virtual HRESULT LoadIntroLogo2();
    virtual HRESULT LoadIntroLogo3();
    virtual HRESULT LoadIntroLogo4();
    virtual void ReleaseIntroLogo();
    virtual void RandomizeLoadingSprites();
    virtual HRESULT SetBackgroundTexture(const WCHAR* pszFileName);
    // Both return whether the picture's time is over; the second then starts the timer again.
    virtual bool UpdateLogoTimer();
    virtual bool UpdateLogoTimerAndReset();
    virtual void RenderLogo();
    virtual void RenderAbuse();
    virtual void RenderFade(BYTE byAlpha);
    virtual void RenderLoading();
    using CWorldComponent::Render;
    virtual void Render(BYTE bSmallSprite, BYTE bBigSprite, BYTE bBlack, BYTE bBackground);
    // Ends the picture's time at the next timer update.
    virtual void SkipLogo();

    // The background picture has a name (SetBackgroundTexture loaded one).
    bool HasBackgroundPicture() const;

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

private:
    HRESULT LoadParts();
    HRESULT MakeQuads();
    HRESULT MakeSprites();
    // Places iLogo (0-3): the splash picture or the key's logo into the logo texture.
    HRESULT LoadIntroLogo(INT iLogo);
    HRESULT LoadLogoPicture(INT iLogo);
    bool HasSplash(INT iLogo) const;
    // "splashscreen_%d_%dx%d.jpg" under the data folder.
    void FormatSplashPath(INT iSplash, WCHAR* pszOut) const;
    // "LOGO_TEXTURE_%s" of logo key iLogo.
    void FormatLogoKey(INT iLogo, WCHAR* pszOut) const;
    void SetSpriteTexCoords(DWORD dwSprite, bool bMirrored);
};
