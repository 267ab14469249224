// CBackground: the full-screen quads (intro picture, abuse overlay, background picture, black fade), the two
// loading sprites, the intro pictures and their timer.
#include "frontend/Background.h"

#include <cstdio>

#include "engine/core/Format.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/ResourceName.h"
#include "engine/services/AssetLoaders.h"
#include "game/GameData.h"
#include "platform/win32/Kernel.h"

namespace
{
// Draws the intro picture, abuse overlay, background picture and black fade as four screen-sized
// quads of m_pQuads, and the two loading sprites from m_pSprites. Load builds the geometry first,
// since the textures are then bound to its parts. The logo and background textures are refilled in
// place, and NotifyTextureChanged follows each reload. The quads share one colour, so each render
// method sets it before drawing, and the order of the DrawPart calls is the stacking order. The
// logo timer only reports that time is up; loading the next picture is left to the caller.
const WCHAR* const kLoading = u"LOADING";
const WCHAR* const kLogos = u"LOGOS_INTRO";

constexpr DWORD kQuadCreateFlags = 0x28010;
constexpr DWORD kQuadRenderFlags = 0x20C29;
constexpr DWORD kSpriteCreateFlags = 0x8010;
constexpr DWORD kSpriteRenderFlags = 0xC29;
constexpr DWORD kTextureFlags = 1;
constexpr DWORD kFilterFlags = 0x52;
constexpr DWORD kLogoFilterFlags = 0x64;
// Colours carry alpha in the top byte, then red, green and blue, as LoadParts packs them.
constexpr DWORD kOpaqueBlack = 0xFF000000;
constexpr DWORD kWhite = 0xFFFFFFFF;

C3DEngine* Engine(SSharedInfos* p)
{
    return p->m_pWorld->m_p3DEngine;
}

// The cast is unchecked, so m_pWorld has to be a CManagedWorld.
DWORD TextureKind(SSharedInfos* p)
{
    return static_cast<CManagedWorld*>(p->m_pWorld)->GetTextureSourceKind();
}

// Keeps the low 8 bits, so an out-of-range setting cannot spill into the neighbouring channel: 256
// becomes 0 and -1 becomes 255.
BYTE ColorByte(INT i)
{
    return static_cast<BYTE>(i & 0xFF);
}

// One quad of four strip vertices, top-left, top-right, bottom-left, bottom-right.
void SetQuad(C3DObject* pObject, DWORD dwFirst, float fX0, float fY0, float fX1, float fY1)
{
    pObject->SetVertex(dwFirst, fX0, fY0, 0.0f, kWhite, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirst + 1, fX1, fY0, 0.0f, kWhite, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirst + 2, fX0, fY1, 0.0f, kWhite, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirst + 3, fX1, fY1, 0.0f, kWhite, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
}
// Part i: the strip of quad i. Its indices count from the part's base vertex, which the renderer adds to them.
void SetQuadPart(C3DObject* pObject, DWORD i)
{
    pObject->SetPart(i, static_cast<int32_t>(4 * i), 4, static_cast<int32_t>(4 * i), 4, 2, 0, 1, -1);
    // Vertices and indices both take four places per quad: quad 2 has vertices 8 to 11 and its
    // index range starts at 8.
    pObject->FillIndexRange(4 * i, 4);
}
} // namespace

CBackground::CBackground(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CBackground::~CBackground() = default;

// LoadParts returns at the first failure without cleaning up. The Unload here releases whatever
// was made by then, so a failed Load leaves neither objects nor textures behind.
HRESULT CBackground::Load()
{
    if (LoadParts() < 0)
    {
        Unload();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CBackground::LoadParts()
{
    SSharedInfos* p = m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    // With no settings this gives 0xFFFF0000, opaque red.
    m_dwAbuseColor = (static_cast<DWORD>(ColorByte(pParam->ReadInt(u"ABUSE", u"ABUSE_COLOR_A", 255))) << 24) |
                     (static_cast<DWORD>(ColorByte(pParam->ReadInt(u"ABUSE", u"ABUSE_COLOR_R", 255))) << 16) |
                     (static_cast<DWORD>(ColorByte(pParam->ReadInt(u"ABUSE", u"ABUSE_COLOR_G", 0))) << 8) |
                     ColorByte(pParam->ReadInt(u"ABUSE", u"ABUSE_COLOR_B", 0));
    m_bSmallRandom = pParam->ReadBool(kLoading, u"LOADING_SMALL_ENABLE_RANDOM", 1);
    m_bBigRandom = pParam->ReadBool(kLoading, u"LOADING_BIG_ENABLE_RANDOM", 1);
    // Has to come before the SetPartTexture calls below, which need m_pQuads.
    if (MakeQuads() < 0 || MakeSprites() < 0)
        return RESULT_FAILED;

    const DWORD dwKind = TextureKind(p);
    C3DEngine* pEngine = Engine(p);
    m_pDialogTexture = pEngine->CreateTexture(kTextureFlags, kFilterFlags);
    if (!m_pDialogTexture ||
        AutoLoadTextureFromParam(dwKind, m_pDialogTexture, kLoading, u"BACKGROUND_TEXTURE_FILE_NAME",
                                 u"dlg_background.png", pParam, p) < 0)
        return RESULT_FAILED;
    // Both textures are created without a picture: LoadLogoPicture fills the logo and
    // SetBackgroundTexture the background later.
    m_pBackgroundTexture = pEngine->CreateTexture(kTextureFlags, kFilterFlags);
    m_pLogoTexture = pEngine->CreateTexture(kTextureFlags, kLogoFilterFlags);
    if (!m_pBackgroundTexture || !m_pLogoTexture)
        return RESULT_FAILED;
    m_pQuads->SetPartTexture(m_pLogoTexture, BACKGROUND_PART_LOGO, 0);
    m_pQuads->SetPartTexture(m_pDialogTexture, BACKGROUND_PART_ABUSE, 0);
    m_pQuads->SetPartTexture(m_pBackgroundTexture, BACKGROUND_PART_PICTURE, 0);
    // The fade shares the dialog texture with the abuse overlay, so there are four parts but three
    // textures to destroy.
    m_pQuads->SetPartTexture(m_pDialogTexture, BACKGROUND_PART_FADE, 0);
    m_pQuads->NotifyTextureChanged(-1);
    // The limit is in thirtieths of a second: the default 3 seconds give 90, which UpdateLogoTimer
    // compares with the sum of the time factors.
    m_fLogoFrames = pParam->ReadFloat(kLogos, u"LOGOS_SECONDS_SHOWED", 3.0f) * 30.0f;

    // Every named logo must exist; the splash pictures are looked for after the first and the second key.
    const SGameData* pGame = p->m_pGameData;
    for (INT i = 0; i < static_cast<INT>(LOGO_COUNT); ++i)
    {
        if (pGame->m_szLogoKeys[i][0])
        {
            WCHAR szKey[64];
            FormatLogoKey(i, szKey);
            if (AutoExistingFromParam(dwKind, kLogos, szKey, u"", pParam, p) < 0)
                return RESULT_FAILED;
        }
        // Only the first two places can have a splash picture, and the file numbers count from 1.
        if (i < 2)
        {
            WCHAR szPath[MAX_PATH];
            FormatSplashPath(i + 1, szPath);
            // Opened only to see whether the file exists; LoadLogoPicture loads it later by the
            // same path.
            FILE* pFile = _wfopen(szPath, u"rb");
            if (pFile)
                fclose(pFile);
            (i == 0 ? m_bSplash1 : m_bSplash2) = pFile ? 1 : 0;
        }
    }

    // The first intro picture: a splash picture, else the first named logo. With no picture at all the first
    // place is shown (empty), so that the intro starts at its beginning.
    INT iFirst = -1;
    // Any splash picture beats any named logo, even one in an earlier place: with a splash only at
    // place 1 and a logo named at place 0, iFirst is 1. The second loop runs only if this one
    // finds nothing.
    for (INT i = 0; i < static_cast<INT>(LOGO_COUNT) && iFirst < 0; ++i)
        if (HasSplash(i))
            iFirst = i;
    for (INT i = 0; i < static_cast<INT>(LOGO_COUNT) && iFirst < 0; ++i)
        if (pGame->m_szLogoKeys[i][0])
            iFirst = i;
    if (iFirst < 0)
    {
        m_nLogo = 0;
        return RESULT_OK;
    }
    if (LoadLogoPicture(iFirst) < 0)
        return RESULT_FAILED;
    // Set only after the picture is loaded, because LoadIntroLogo refuses the place that m_nLogo
    // already names.
    m_nLogo = iFirst;
    return RESULT_OK;
}

// The quads are built around the origin and then moved by half the screen. At 1,024 x 768 they
// span -512 to 512 and -384 to 384, and the translation by (512, 384) makes them cover 0 to 1,024
// and 0 to 768.
HRESULT CBackground::MakeQuads()
{
    SSharedInfos* p = m_pSharedInfos;
    m_pQuads = Engine(p)->CreateObject(kQuadCreateFlags, kQuadRenderFlags);
    if (!m_pQuads || m_pQuads->Create(4, 16, 16) < 0 || m_pQuads->Lock() < 0)
        return RESULT_FAILED;
    const float fHalfW = p->m_wVirtualWidth * 0.5f;
    const float fHalfH = p->m_wVirtualHeight * 0.5f;
    for (DWORD i = 0; i < 4; ++i)
    {
        SetQuad(m_pQuads, 4 * i, -fHalfW, -fHalfH, fHalfW, fHalfH);
        SetQuadPart(m_pQuads, i);
    }
    m_pQuads->Unlock(1);
    const vec3 vCentre{fHalfW, fHalfH, 0.0f};
    m_pQuads->SetTranslation(&vCentre);
    return RESULT_OK;
}

// Builds two squares from the settings: the size is the whole edge and the position is the centre.
// Size 64 at (100, 50) spans 68 to 132 and 18 to 82. This object gets no translation, so the
// positions are used as they are.
HRESULT CBackground::MakeSprites()
{
    SSharedInfos* p = m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    m_pSprites = Engine(p)->CreateObject(kSpriteCreateFlags, kSpriteRenderFlags);
    if (!m_pSprites || m_pSprites->Create(2, 8, 8) < 0 || m_pSprites->Lock() < 0)
        return RESULT_FAILED;
    const WCHAR* const kKeys[2][3] = {
        {u"LOADING_SMALL_SIZE", u"LOADING_SMALL_POS_X", u"LOADING_SMALL_POS_Y"},
        {u"LOADING_BIG_SIZE", u"LOADING_BIG_POS_X", u"LOADING_BIG_POS_Y"},
    };
    for (DWORD i = 0; i < 2; ++i)
    {
        const float fHalf = pParam->ReadFloat(kLoading, kKeys[i][0], 1.0f) * 0.5f;
        const float fX = pParam->ReadFloat(kLoading, kKeys[i][1], 1.0f);
        const float fY = pParam->ReadFloat(kLoading, kKeys[i][2], 1.0f);
        SetQuad(m_pSprites, 4 * i, fX - fHalf, fY - fHalf, fX + fHalf, fY + fHalf);
        SetQuadPart(m_pSprites, i);
    }
    m_pSprites->Unlock(1);
    const DWORD dwKind = TextureKind(p);
    // The sprite textures are attached straight to the object's parts; this class keeps no
    // pointers to them.
    if (AutoLoad3DObjectOneTextureFromParam(dwKind, m_pSprites, kTextureFlags, kFilterFlags, BACKGROUND_SPRITE_SMALL, 0,
                                            kLoading, u"LOADING_SMALL_TEXTURE_FILE_NAME", u"loading_lower_right.png",
                                            pParam, p) < 0 ||
        AutoLoad3DObjectOneTextureFromParam(dwKind, m_pSprites, kTextureFlags, kFilterFlags, BACKGROUND_SPRITE_BIG, 0,
                                            kLoading, u"LOADING_BIG_TEXTURE_FILE_NAME", u"loading_centered.png", pParam,
                                            p) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

// Works on a half-finished load and can be repeated, since each pointer is tested and then nulled.
// The objects go before the textures bound to their parts.
HRESULT CBackground::Unload()
{
    C3DEngine* pEngine = Engine(m_pSharedInfos);
    if (m_pQuads)
    {
        m_pQuads->SetPartTexture(nullptr, BACKGROUND_PART_PICTURE, 0);
        pEngine->DestroyObject(m_pQuads);
        m_pQuads = nullptr;
    }
    if (m_pSprites)
    {
        pEngine->DestroyObject(m_pSprites);
        m_pSprites = nullptr;
    }
    for (C3DTexture** ppTexture : {&m_pDialogTexture, &m_pBackgroundTexture, &m_pLogoTexture})
    {
        if (*ppTexture)
            pEngine->DestroyTexture(*ppTexture);
        *ppTexture = nullptr;
    }
    return RESULT_OK;
}

bool CBackground::HasSplash(INT iLogo) const
{
    return (iLogo == 0 && m_bSplash1) || (iLogo == 1 && m_bSplash2);
}

// iSplash counts from 1, and pszOut must hold MAX_PATH units. At 1,024 x 768, number 1 gives
// "splashscreen_1_1024x768.jpg" after the data path.
void CBackground::FormatSplashPath(INT iSplash, WCHAR* pszOut) const
{
    const SSharedInfos* p = m_pSharedInfos;
    FormatString(pszOut, MAX_PATH, u"%ssplashscreen_%d_%dx%d.jpg", p->m_szDataPath, iSplash,
                 static_cast<INT>(p->m_wVirtualWidth), static_cast<INT>(p->m_wVirtualHeight));
}

// pszOut must hold 64 units. A logo key "A" gives the setting name "LOGO_TEXTURE_A".
void CBackground::FormatLogoKey(INT iLogo, WCHAR* pszOut) const
{
    FormatString(pszOut, 64, u"LOGO_TEXTURE_%s", m_pSharedInfos->m_pGameData->m_szLogoKeys[iLogo]);
}

// A splash picture takes precedence over the logo named for the same place. m_nLogo is left to the
// callers, which set it once this succeeds.
HRESULT CBackground::LoadLogoPicture(INT iLogo)
{
    SSharedInfos* p = m_pSharedInfos;
    HRESULT hr;
    if (HasSplash(iLogo))
    {
        WCHAR szPath[MAX_PATH];
        FormatSplashPath(iLogo + 1, szPath);
        hr = m_pLogoTexture->LoadTextureFromFile(szPath);
    }
    else
    {
        WCHAR szKey[64];
        FormatLogoKey(iLogo, szKey);
        hr = AutoLoadTextureFromParam(TextureKind(p), m_pLogoTexture, kLogos, szKey, u"", p->m_pGameParam, p);
    }
    if (hr < 0)
        return RESULT_FAILED;
    // The texture pointer bound to the part stays the same while its contents change, so the
    // object has to be told.
    m_pQuads->NotifyTextureChanged(static_cast<int32_t>(BACKGROUND_PART_LOGO));
    return RESULT_OK;
}

// A failure is not always an error: it also means that the place has neither logo nor splash
// picture, or that it is the current one already. iLogo must be below LOGO_COUNT, since it is used
// as an index unchecked.
HRESULT CBackground::LoadIntroLogo(INT iLogo)
{
    if ((!m_pSharedInfos->m_pGameData->m_szLogoKeys[iLogo][0] && !HasSplash(iLogo)) || m_nLogo == iLogo)
        return RESULT_FAILED;
    if (LoadLogoPicture(iLogo) < 0)
        return RESULT_FAILED;
    m_nLogo = iLogo;
    return RESULT_OK;
}

// These four names count from 1, while LoadIntroLogo counts from 0.
HRESULT CBackground::LoadIntroLogo1()
{
    return LoadIntroLogo(0);
}

HRESULT CBackground::LoadIntroLogo2()
{
    return LoadIntroLogo(1);
}

HRESULT CBackground::LoadIntroLogo3()
{
    return LoadIntroLogo(2);
}

HRESULT CBackground::LoadIntroLogo4()
{
    return LoadIntroLogo(3);
}

// The texture object and its binding to the logo part stay until Unload destroys them.
void CBackground::ReleaseIntroLogo()
{
    if (m_pLogoTexture)
        m_pLogoTexture->Release();
}

// The caller must hold the lock on m_pSprites. Mirroring swaps u between the left and right
// vertices, in the order SetQuad wrote them, and leaves v alone.
void CBackground::SetSpriteTexCoords(DWORD dwSprite, bool bMirrored)
{
    const float u0 = bMirrored ? 1.0f : 0.0f;
    const float u1 = 1.0f - u0;
    const DWORD v = 4 * dwSprite;
    m_pSprites->SetVertexUV(v, u0, 0.0f);
    m_pSprites->SetVertexUV(v + 1, u1, 0.0f);
    m_pSprites->SetVertexUV(v + 2, u0, 1.0f);
    m_pSprites->SetVertexUV(v + 3, u1, 1.0f);
}

void CBackground::RandomizeLoadingSprites()
{
    if (!m_pSprites || m_pSprites->Lock() < 0)
        return;
    const BYTE abRandom[2] = {m_bSmallRandom, m_bBigRandom};
    // The top bit of a fresh random number decides on mirroring. A sprite whose switch is off
    // draws no number and keeps its coordinates.
    for (DWORD i = 0; i < 2; ++i)
        if (abRandom[i])
            SetSpriteTexCoords(i, (GetRandom(m_pSharedInfos) & 0x80000000u) != 0);
    m_pSprites->Unlock(1);
}

HRESULT CBackground::SetBackgroundTexture(const WCHAR* pszFileName)
{
    if (!m_pBackgroundTexture || !pszFileName)
        return RESULT_FAILED;
    // Asking for the picture already shown costs no reload. The name is put through
    // GetResourceName first, to compare it in the form the texture holds.
    if (m_pBackgroundTexture->m_pszName &&
        StringsEqual(m_pBackgroundTexture->m_pszName, GetResourceName(m_pSharedInfos, pszFileName)))
        return RESULT_OK;
    if (AutoLoadTexture(RESOURCE_SOURCE_PACK, m_pBackgroundTexture, pszFileName, m_pSharedInfos) < 0)
        return RESULT_FAILED;
    m_pQuads->NotifyTextureChanged(static_cast<int32_t>(BACKGROUND_PART_PICTURE));
    return RESULT_OK;
}

// LoadParts creates the texture without a picture, so the pointer alone proves nothing; a
// non-empty name is what counts.
bool CBackground::HasBackgroundPicture() const
{
    return m_pBackgroundTexture && m_pBackgroundTexture->m_pszName && m_pBackgroundTexture->m_pszName[0];
}

bool CBackground::UpdateLogoTimer()
{
    m_fLogoTimer += static_cast<float>(m_pSharedInfos->m_dTimeFactor);
    // The timer has to pass the limit, not just reach it: with a limit of 90 and a time factor of
    // 1, the 91st call is the first to return true.
    return m_fLogoTimer > m_fLogoFrames;
}

bool CBackground::UpdateLogoTimerAndReset()
{
    if (!UpdateLogoTimer())
        return false;
    // The next picture gets its full time. UpdateLogoTimer on its own never resets, so it keeps
    // returning true once the limit is passed.
    m_fLogoTimer = 0.0f;
    return true;
}

void CBackground::SkipLogo()
{
    // Puts the timer exactly on the limit, so the next update with a positive time factor reports
    // the end.
    m_fLogoTimer = m_fLogoFrames;
}

void CBackground::RenderLogo()
{
    if (!m_pQuads)
        return;
    // Without this the logo would be tinted by the colour the last abuse, fade or loading draw
    // left on the quads.
    m_pQuads->SetColor(kWhite);
    m_pQuads->DrawPart(BACKGROUND_PART_LOGO);
}

void CBackground::RenderAbuse()
{
    if (!m_pQuads)
        return;
    m_pQuads->SetColor(m_dwAbuseColor);
    m_pQuads->DrawPart(BACKGROUND_PART_ABUSE);
}

void CBackground::RenderFade(BYTE byAlpha)
{
    if (!m_pQuads)
        return;
    // Red, green and blue stay 0, so only the strength of the black varies: 128 gives 0x80000000.
    m_pQuads->SetColor(static_cast<DWORD>(byAlpha) << 24);
    m_pQuads->DrawPart(BACKGROUND_PART_FADE);
}

void CBackground::RenderLoading()
{
    if (!m_pQuads)
        return;
    m_pQuads->SetColor(kOpaqueBlack);
    m_pQuads->DrawPart(BACKGROUND_PART_FADE);
    // Testing m_pQuads alone is enough, because Load either makes both objects or has Unload clear
    // both.
    m_pSprites->DrawPart(BACKGROUND_SPRITE_BIG);
}

// Draws from back to front: picture, black, small sprite, big sprite. The flags are independent,
// but bBackground has no effect until SetBackgroundTexture has loaded a picture.
void CBackground::Render(BYTE bSmallSprite, BYTE bBigSprite, BYTE bBlack, BYTE bBackground)
{
    if (!m_pQuads)
        return;
    if (bBackground && HasBackgroundPicture())
    {
        m_pQuads->SetColor(kWhite);
        m_pQuads->DrawPart(BACKGROUND_PART_PICTURE);
    }
    if (bBlack)
    {
        m_pQuads->SetColor(kOpaqueBlack);
        m_pQuads->DrawPart(BACKGROUND_PART_FADE);
    }
    if (bSmallSprite)
        m_pSprites->DrawPart(BACKGROUND_SPRITE_SMALL);
    if (bBigSprite)
        m_pSprites->DrawPart(BACKGROUND_SPRITE_BIG);
}
