// CSceneTimer: the countdown clock of the timed mode: its file, fades, count-down, drawing and saved state.
#include "game/scene/SceneTimer.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"

namespace
{
constexpr float PI = 3.14159265358979f;
// The countdown is held in frame units, 30 to a second: Start(90) stores 2700. Start, AddSeconds
// and GetSecondsLeft all convert with this value, so they stay in step with each other.
constexpr double FRAMES_PER_SECOND = 30.0;
} // namespace

CSceneTimer::CSceneTimer(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_TIMER;
}

CSceneTimer::~CSceneTimer() = default;

HRESULT CSceneTimer::Init()
{
    return CSceneObjectsElement::Init();
}

HRESULT CSceneTimer::Release()
{
    return CSceneObjectsElement::Release();
}

// Advances the fade first, then the countdown. A fade-in that completes in this call therefore
// still counts down, while a hidden or disappearing clock keeps its remaining time frozen.
INT CSceneTimer::Update()
{
    const double dStep = m_pSharedInfos->m_dTimeFactor;
    switch (m_dwState)
    {
    case CLOCK_SHOWN:
        m_fAlpha = 1.0f;
        break;
    case CLOCK_HIDDEN:
        m_fAlpha = 0.0f;
        break;
    case CLOCK_FADING_IN:
        // 100 frame units to appear, 10 to disappear.
        m_fTransition = FLOAT(m_fTransition + 0.01 * dStep);
        if (m_fTransition > 1.0f)
        {
            m_fTransition = 1.0f;
            m_dwState = CLOCK_SHOWN;
        }
        // The sine eases the linear transition: halfway, at 0.5, the alpha is already about 0.71,
        // and it levels off towards 1.
        m_fAlpha = std::sin(m_fTransition * PI / 2.0f);
        break;
    case CLOCK_FADING_OUT:
        m_fTransition = FLOAT(m_fTransition - 0.1 * dStep);
        if (m_fTransition < 0.0f)
        {
            m_fTransition = 0.0f;
            m_dwState = CLOCK_HIDDEN;
        }
        m_fAlpha = std::sin(m_fTransition * PI / 2.0f);
        break;
    default:
        break;
    }
    if (m_dwState == CLOCK_SHOWN || m_dwState == CLOCK_FADING_IN)
    {
        m_fRemaining = FLOAT(m_fRemaining - dStep);
        // Landing exactly on zero does not expire yet: with 1 unit left and a step of 1, the first
        // call gives 0 and the next one CLOCK_EXPIRED. The state is left alone, so later calls
        // with a positive step report expiry again until the clock fades out or gets more time.
        if (m_fRemaining < 0.0f)
        {
            m_fRemaining = 0.0f;
            return CLOCK_EXPIRED;
        }
    }
    return 0;
}

HRESULT CSceneTimer::LoadFiles()
{
    if (LoadElementMesh(m_pSceneMesh, u"%s_timer_%d.obj.3dx") < 0)
        return RESULT_FAILED;
    m_bLoaded = 1;
    return RESULT_OK;
}

HRESULT CSceneTimer::UnloadFiles()
{
    // The mesh pointer is kept after its Release, so m_bLoaded, not the pointer, tells whether the
    // files are loaded.
    m_bLoaded = 0;
    if (m_pSceneMesh)
        m_pSceneMesh->Release();
    return RESULT_OK;
}

HRESULT CSceneTimer::WriteState(CStream* pStream)
{
    // The field order must match ReadState. m_fAlpha is not written because Update derives it from
    // the state and the transition.
    if (CSceneObjectsElement::WriteState(pStream) < 0 || !WriteF32(pStream, m_fTransition) ||
        !WriteU32(pStream, m_dwState) || !WriteF32(pStream, m_fRemaining))
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CSceneTimer::ReadState(CStream* pStream, DWORD dwVersion)
{
    if (CSceneObjectsElement::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    // Reading into locals keeps the clock's own members unchanged when a later field is missing or
    // the state is invalid.
    FLOAT fTransition = 0.0f, fRemaining = 0.0f;
    DWORD dwState = 0;
    if (!ReadF32(pStream, &fTransition) || !ReadU32(pStream, &dwState) || !ReadF32(pStream, &fRemaining))
        return FailRead("clock state");
    // CLOCK_FADING_OUT is the highest state, so 4 and above are refused; Update has no case for
    // them.
    if (dwState > CLOCK_FADING_OUT)
        return FailRead("clock state %u", unsigned(dwState));
    m_fTransition = fTransition;
    m_dwState = dwState;
    m_fRemaining = fRemaining;
    return RESULT_OK;
}

HRESULT CSceneTimer::ReadDefinition(CStream* pStream)
{
    if (CSceneObjectsElement::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    // These fields follow the element definition in the order WriteTimerFile writes them: x, y,
    // reserved value, size.
    FLOAT fX = 0.0f, fY = 0.0f, fSize = 0.0f;
    DWORD dwReserved = 0;
    if (!ReadF32(pStream, &fX))
        return FailRead("text x");
    if (!ReadF32(pStream, &fY))
        return FailRead("text y");
    if (!ReadU32(pStream, &dwReserved))
        return FailRead("text reserved value");
    if (!ReadF32(pStream, &fSize))
        return FailRead("text size");
    m_vTextPos = {fX, fY, 0.0f};
    m_dwTextReserved = dwReserved;
    m_fTextSize = fSize;
    return RESULT_OK;
}

void CSceneTimer::Start(DWORD dwSeconds)
{
    m_fRemaining = FLOAT(double(dwSeconds) * FRAMES_PER_SECOND);
    // A fade-out is reversed from the transition it has reached, so the clock does not jump. A
    // clock already shown or appearing only gets the new time.
    if (m_dwState == CLOCK_HIDDEN || m_dwState == CLOCK_FADING_OUT)
        m_dwState = CLOCK_FADING_IN;
}

void CSceneTimer::AddSeconds(DWORD dwSeconds)
{
    // The state stays as it is: a hidden clock gains time but neither appears nor starts counting.
    m_fRemaining = FLOAT(double(m_fRemaining) + double(dwSeconds) * FRAMES_PER_SECOND);
}

void CSceneTimer::FadeOut()
{
    if (m_dwState == CLOCK_SHOWN || m_dwState == CLOCK_FADING_IN)
        m_dwState = CLOCK_FADING_OUT;
}

void CSceneTimer::RenderClock(BYTE byAlpha)
{
    const SGameData* pData = GetGameData();
    if (!pData || !m_pSceneMesh)
        return;
    m_pSceneMesh->SetMatrix(pData->m_matHud);
    m_pSceneMesh->SetColor((DWORD(byAlpha) << 24) | 0x00FFFFFFu);
    m_pSceneMesh->Draw();
}

DWORD CSceneTimer::GetSecondsLeft() const
{
    // The remaining frames come from saves too: only a number in range becomes a count of seconds.
    const double dSeconds = std::floor(double(m_fRemaining) / FRAMES_PER_SECOND);
    // The negated test also catches NaN, which a plain "less than 0" would let through to the
    // integer conversion.
    if (!(dSeconds >= 0.0))
        return 0;
    return dSeconds > 65535.0 ? 65535u : DWORD(dSeconds);
}

void CSceneTimer::FormatTime(DWORD dwSeconds, WCHAR* pszOut, size_t nCapacity)
{
    // Minutes are not split into hours: 3725 seconds gives "62:05".
    FormatString(pszOut, nCapacity, u"%02d:%02d", int(dwSeconds / 60), int(dwSeconds % 60));
}

void CSceneTimer::RenderTime(INT iSeconds, BYTE byAlpha)
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!pData || !pWorld || !pMath || !pData->m_pMainFont)
        return;
    WCHAR szText[32];
    FormatTime(iSeconds < 0 ? GetSecondsLeft() : DWORD(iSeconds), szText, 32);
    // Decoding rewrites the text in place, so it has to come after formatting and before drawing.
    if (pWorld->m_pStringsManager && pWorld->m_iFontType == STRINGS_MODE_INDEXED)
        pWorld->m_pStringsManager->DecodeIndexed(szText);
    // The offset is added in the clock's local space, before the HUD matrix, so it scales and
    // moves with the clock. A text size of 16 shifts by 2.
    const FLOAT fShift = m_fTextSize / 8.0f;
    const vec3 vLocal = {m_vTextPos.x + fShift, m_vTextPos.y + fShift, m_vTextPos.z + fShift};
    vec3 vPosition, vOut;
    pMath->Vec3TransformCoord(&vPosition, &vLocal, pData->m_matHud);
    // An alpha of 0 is raised to 1 for the text only; RenderClock passes 0 on unchanged.
    const DWORD dwAlpha = byAlpha ? byAlpha : 1;
    pData->m_pMainFont->DrawText(&vOut, szText, &vPosition, FONT_CENTER_X | FONT_CENTER_Y,
                                 (dwAlpha << 24) | (pWorld->m_dwGameFontColor & 0x00FFFFFFu), pData->m_fTimerFontWidth,
                                 pData->m_fTimerFontHeight, nullptr, nullptr, 0);
}

void CSceneTimer::RenderAt(INT iSeconds, BYTE byAlpha)
{
    RenderClock(byAlpha);
    RenderTime(iSeconds, byAlpha);
}

bool WriteTimerFile(CStream* pStream, const STimerFile& timer)
{
    return WriteF32(pStream, timer.fTextX) && WriteF32(pStream, timer.fTextY) && WriteU32(pStream, timer.dwReserved) &&
           WriteF32(pStream, timer.fTextSize);
}
