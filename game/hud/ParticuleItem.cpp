// CParticuleItem and its five kinds: their parameters, alpha curves, steps and drawing on the owner's sheet.
#include "game/hud/ParticuleItem.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "game/hud/Particules.h"

namespace
{
// Runs the life of a single sprite or text emitter: taking its parameters, ageing it, working out
// its alpha, angle, scale or place, and drawing it. The owner creates an emitter, calls SetParams
// and then calls Step once a frame until it returns 1. Step stores its results in the emitter and
// Render only reads them, so Step must run before the first Render. Sprite kinds draw through the
// owner's one shared sheet, while text goes to the owner's callback. Emitters point back to their
// owner, which must outlive them.
constexpr FLOAT PI = 3.14159265f;
constexpr double TWO_PI_OVER_2_32 = 6.283185307179586 / 4294967296.0;

// Alpha of a curve at progress t (0 at the start, 1 at the end); false for a value that is no curve.
bool CurveAlpha(DWORD dwCurve, FLOAT t, FLOAT* pAlpha)
{
    FLOAT a;
    switch (dwCurve)
    {
    // The rise stops at 27 * 0.33^3, about 0.97, and then jumps to 1. The fall reaches about -0.06
    // at t = 1, which is why the result is clamped at 0 below.
    case 0:
        a = t < 0.33f ? 27.0f * t * t * t
                      : (t >= 0.66f ? 1.0f - 27.0f * (t - 0.66f) * (t - 0.66f) * (t - 0.66f) : 1.0f);
        break;
    case 1:
        a = t < 0.2f ? 125.0f * t * t * t
                     : (t >= 0.7f ? 1.0f - 37.037033f * (t - 0.7f) * (t - 0.7f) * (t - 0.7f) : 1.0f);
        break;
    case 2:
        a = t < 0.1f ? 1000.0f * t * t * t
                     : (t >= 0.66f ? 1.0f - 27.0f * (t - 0.66f) * (t - 0.66f) * (t - 0.66f) : 1.0f);
        break;
    // Both halves meet their limits exactly, 8 * 0.5^3 = 1 in the middle and 1 - 1 = 0 at the end,
    // so this curve can return without the clamp.
    case 3:
        *pAlpha = t < 0.5f ? 8.0f * t * t * t : 1.0f - 8.0f * (t - 0.5f) * (t - 0.5f) * (t - 0.5f);
        return true;
    default:
        // *pAlpha is left untouched here, and LiveStep and the pulse rely on that to keep the
        // earlier alpha.
        return false;
    }
    *pAlpha = a < 0.0f ? 0.0f : a;
    return true;
}

// A draw times 2 pi / 2^32: an angle in [0, 2 pi).
FLOAT RandomAngle(SSharedInfos* p)
{
    return static_cast<FLOAT>(GetRandom(p) * TWO_PI_OVER_2_32);
}
} // namespace

BYTE ParticuleAlphaByte(FLOAT fAlpha)
{
    // Through a 32-bit integer, keeping its low 8 bits: a negative twinkle shows as 256 plus the value.
    const FLOAT f = fAlpha * 255.0f;
    // Converting a float outside the 32-bit range to an integer is undefined, so such values give
    // 0. The test is written in the positive form so that a NaN fails it too.
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return 0;
    // The conversion cuts towards zero: 0.5 gives 127.5 and then 127, while -0.5 gives -127, which
    // wraps to 129.
    return static_cast<BYTE>(static_cast<uint32_t>(static_cast<int32_t>(f)) & 0xFF);
}

CParticuleItem::CParticuleItem(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : m_pSharedInfos(pSharedInfos), m_pOwner(pOwner)
{
}

CParticuleItem::~CParticuleItem() = default;

HRESULT CParticuleItem::Load()
{
    return RESULT_OK;
}

HRESULT CParticuleItem::Unload()
{
    return RESULT_OK;
}

// Emitters are not advanced here: the owner calls Step, which takes the elapsed time and can
// report the end.
void CParticuleItem::Update() {}

void CParticuleItem::Render() {}

BYTE CParticuleItem::Step(FLOAT)
{
    // A kind that does not override Step ends on its first step, so the owner never lists it.
    return 1;
}

DWORD CParticuleItem::GetType()
{
    return m_dwType;
}

void CParticuleItem::SetPosition(const vec3* pPosition)
{
    // A text draws from m_vDrawPosition, so it shows the new place only after its next Step; the
    // sprite kinds show it at their next Render.
    m_vPosition = *pPosition;
}

FLOAT CParticuleItem::Progress() const
{
    // A life of no length is over at once; it never divides by zero.
    return m_fLife > 0.0f ? (m_fLife - m_fRemaining) / m_fLife : 1.0f;
}

HRESULT CParticuleItem::TakeTimedParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                        FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix, FLOAT* pfStartAngle)
{
    TakeCommonParams(pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix);
    // The whole life is left, so progress starts at 0.
    m_fRemaining = fLife;
    *pfStartAngle = RandomAngle(m_pSharedInfos);
    return RESULT_OK;
}

bool CParticuleItem::SpendLife(FLOAT fSeconds)
{
    m_fRemaining -= fSeconds;
    // The test is strict: an emitter with exactly 0 left still lives for this step, at progress 1.
    return m_fRemaining < 0.0f;
}

bool CParticuleItem::LiveStep(FLOAT fSeconds, DWORD dwCurve, FLOAT* pfT, FLOAT* pfAlpha)
{
    if (SpendLife(fSeconds))
        return false;
    *pfT = Progress();
    // The result is ignored on purpose, since a value that is no curve only means that the
    // caller's alpha stays as it was.
    CurveAlpha(dwCurve, *pfT, pfAlpha);
    return true;
}

void CParticuleItem::DrawOnSheet(FLOAT fAlpha, FLOAT fAngle, bool bRotate, FLOAT fScale, bool bScale)
{
    C3DObject* pSheet = m_pOwner->m_pSheet;
    // Both indices are checked before use because m_iTexture indexes the owner's array just below.
    // The default part, PARTICULE_PART_COUNT, therefore draws nothing.
    if (!pSheet || m_iPart >= PARTICULE_PART_COUNT || m_iTexture >= PARTICULE_TEXTURE_COUNT)
        return;
    // The sheet is shared by all the owner's emitters, so texture, matrix, colour and alpha are
    // set again for each draw; whatever is left out would carry over from the emitter drawn
    // before.
    pSheet->SetPartTexture(m_pOwner->m_pTextures[m_iTexture], m_iPart, 0);
    if (m_pMatrix)
    {
        // With a matrix the position is an offset added to that transform; without one it is the
        // whole placement.
        pSheet->SetMatrix(m_pMatrix);
        pSheet->Translate(&m_vPosition);
    }
    else
    {
        pSheet->SetIdentity();
        pSheet->SetTranslation(&m_vPosition);
    }
    if (bRotate)
        pSheet->RotateLocalZ(fAngle);
    if (bScale)
        pSheet->ScaleUniform(fScale);
    pSheet->SetColor(m_dwColor);
    pSheet->SetAlpha(ParticuleAlphaByte(fAlpha));
    pSheet->DrawPart(m_iPart);
}

void CParticuleItem::TakeCommonParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                                      DWORD dwColor, const FLOAT* pMatrix)
{
    m_vPosition = *pPosition;
    m_iTexture = dwTexture;
    m_iPart = dwPart;
    m_iCurve = dwCurve;
    m_fLife = fLife;
    m_dwColor = dwColor;
    // Only the pointer is kept, and it is read at each draw, so the matrix must outlive the
    // emitter. Later changes to it move the emitter.
    m_pMatrix = pMatrix;
}

CParticuleTimed::CParticuleTimed(SSharedInfos* pSharedInfos, CParticulesBase* pOwner, DWORD dwType)
    : CParticuleItem(pSharedInfos, pOwner)
{
    m_dwType = dwType;
}

HRESULT CParticuleTimed::SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                                   DWORD dwColor, const FLOAT* pMatrix)
{
    return TakeTimedParams(pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix, &m_fStartAngle);
}

// Firework: grows from nothing to full size while it fades.
CParticuleFirework::CParticuleFirework(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleTimed(pSharedInfos, pOwner, PARTICULE_FIREWORK)
{
}

BYTE CParticuleFirework::Step(FLOAT fSeconds)
{
    FLOAT t = 0.0f;
    if (!LiveStep(fSeconds, m_iCurve, &t, &m_fAlpha))
        return 1;
    // The growth starts slowly and speeds up: scale 0 at t = 0, about 0.29 at t = 0.5 and 1 at t =
    // 1.
    m_fScale = 1.0f - std::cos(t * PI / 2);
    return 0;
}

void CParticuleFirework::Render()
{
    DrawOnSheet(m_fAlpha, m_fStartAngle, true, m_fScale, true);
}

// Star: turns half a turn a second and fades, in place.
CParticuleStar::CParticuleStar(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleTimed(pSharedInfos, pOwner, PARTICULE_STAR)
{
}

BYTE CParticuleStar::Step(FLOAT fSeconds)
{
    FLOAT t = 0.0f;
    if (!LiveStep(fSeconds, m_iCurve, &t, &m_fAlpha))
        return 1;
    // t * m_fLife is the number of seconds lived, so the turning speed does not depend on the
    // life. With a life of 2 and t = 0.5, one second has passed and the star has turned by PI.
    m_fAngle = m_fStartAngle + PI * t * m_fLife;
    return 0;
}

void CParticuleStar::Render()
{
    DrawOnSheet(m_fAlpha, m_fAngle, true, 1.0f, false);
}

// Pulse: fades in and out over its period, again and again.
CParticulePulse::CParticulePulse(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
    m_dwType = PARTICULE_PULSE;
}

CParticulePulse::~CParticulePulse() = default;

HRESULT CParticulePulse::SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fPeriod,
                                   BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix)
{
    TakeCommonParams(pPosition, dwTexture, dwPart, dwCurve, fPeriod, dwColor, pMatrix);
    // Without a random phase nothing is left of the period, so the first step of positive length
    // wraps and starts a full one at progress 0. With it the pulse starts anywhere in its period,
    // so that several pulses do not beat together.
    m_fRemaining = bRandomPhase ? static_cast<FLOAT>(GetRandom(m_pSharedInfos) / 4294967296.0 * fPeriod) : 0.0f;
    return RESULT_OK;
}

BYTE CParticulePulse::Step(FLOAT fSeconds)
{
    m_fRemaining -= fSeconds;
    if (m_fRemaining < 0.0f)
        m_fRemaining = m_fLife;
    CurveAlpha(m_iCurve, Progress(), &m_fAlpha);
    // A pulse never ends by itself; it stays until it is removed by its handle or the owner clears
    // its list.
    return 0;
}

void CParticulePulse::Render()
{
    DrawOnSheet(m_fAlpha, 0.0f, false, 1.0f, false);
}

// Spark: turns, flies with its velocity and gravity, and twinkles.
CParticuleSpark::CParticuleSpark(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
    // Sparks belong to the star draw group, so RenderKinds draws them with PARTICULE_STAR,
    // although PARTICULE_SPARK is the bit that allows their creation.
    m_dwType = PARTICULE_STAR;
}

CParticuleSpark::~CParticuleSpark() = default;

HRESULT CParticuleSpark::SetParams(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                   const vec3* pVelocity, FLOAT fGravity, FLOAT fLife, DWORD dwColor,
                                   const FLOAT* pMatrix)
{
    m_vVelocity = *pVelocity;
    m_fGravity = fGravity;
    return TakeTimedParams(pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix, &m_fStartAngle);
}

BYTE CParticuleSpark::Step(FLOAT fSeconds)
{
    FLOAT t = 0.0f;
    if (!LiveStep(fSeconds, m_iCurve, &t, &m_fAlpha))
        return 1;
    m_fAngle = m_fStartAngle + PI * t * m_fLife;
    // The sine runs through about 8 cycles in a life (50 / 2 pi). Its negative halves are not
    // clamped; ParticuleAlphaByte wraps them.
    m_fAlpha *= std::sin(50.0f * t);
    // Velocity and gravity are per frame unit, not per second, unlike fSeconds, which drives the
    // life and the turning.
    const FLOAT f = static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor);
    m_vPosition.x += f * m_vVelocity.x;
    m_vPosition.y += f * m_vVelocity.y;
    m_vPosition.z += f * m_vVelocity.z;
    // Gravity is applied after the move, so it first shows in the next step. A positive value
    // raises y, the direction opposite to the rise of a text.
    m_vVelocity.y += f * m_fGravity * 0.75f;
    return 0;
}

void CParticuleSpark::Render()
{
    DrawOnSheet(m_fAlpha, m_fAngle, true, 1.0f, false);
}

// Text: rises by one character height while it fades by curve 0.
CParticuleText::CParticuleText(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
    m_dwType = PARTICULE_TEXT;
}

CParticuleText::~CParticuleText()
{
    Unload();
}

HRESULT CParticuleText::SetParams(const vec3* pPosition, const WCHAR* pszText, BYTE bCopy, FLOAT fCharWidth,
                                  FLOAT fCharHeight, WORD wAlign, FLOAT fLife, DWORD dwColor)
{
    m_vPosition = *pPosition;
    m_vDrawPosition = *pPosition;
    m_fCharWidth = fCharWidth;
    m_fCharHeight = fCharHeight;
    m_wAlign = wAlign;
    m_fLife = fLife;
    m_fRemaining = fLife;
    m_dwColor = dwColor;
    // The former copy is released first, and m_bOwnsText is now 0, which is what the borrowed case
    // below needs.
    Unload();
    if (bCopy && pszText)
    {
        size_t n = 0;
        while (pszText[n])
            ++n;
        // The extra character holds the terminating zero, which the copy below includes.
        m_pszText = new WCHAR[n + 1];
        std::memcpy(m_pszText, pszText, (n + 1) * sizeof(WCHAR));
        m_bOwnsText = 1;
    }
    else
        m_pszText = const_cast<WCHAR*>(pszText);
    return RESULT_OK;
}

HRESULT CParticuleText::Unload()
{
    // Clearing both members makes a second call harmless, which matters because the owner calls
    // Unload before delete and the destructor calls it again.
    if (m_bOwnsText)
        delete[] m_pszText;
    m_pszText = nullptr;
    m_bOwnsText = 0;
    return RESULT_OK;
}

BYTE CParticuleText::Step(FLOAT fSeconds)
{
    // The text fades by curve 0, whatever its curve.
    FLOAT t = 0.0f, a = 0.0f;
    if (!LiveStep(fSeconds, 0, &t, &a))
        return 1;
    // The draw position is rebuilt from m_vPosition each time, so the rise does not add up and a
    // moved text keeps its progress. With a height of 20 and t = 0.5 it stands 10 above its
    // position.
    m_vDrawPosition = m_vPosition;
    m_vDrawPosition.y -= t * m_fCharHeight;
    // The top byte of the colour is replaced by the curve's alpha, so the alpha passed to
    // SetParams is lost at the first step.
    m_dwColor = (static_cast<DWORD>(ParticuleAlphaByte(a)) << 24) | (m_dwColor & 0x00FFFFFF);
    return 0;
}

void CParticuleText::Render()
{
    if (!m_pOwner->m_pfTextCallback || !m_pszText)
        return;
    const FLOAT size[2] = {m_fCharWidth, m_fCharHeight};
    m_pOwner->m_pfTextCallback(&m_vDrawPosition, m_dwColor, size, m_wAlign, m_pszText, m_pOwner->m_pTextUserData);
}
