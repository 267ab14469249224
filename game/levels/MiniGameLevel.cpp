// CMiniGameLevel: the shared answers, charges, tutorial steps and solved-stage end of the mini-games.
#include "game/levels/MiniGameLevel.h"

#include <iterator>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"

namespace
{
// The burst of a charge that has just run out: texture 1, the button particle's parts, curve 3, two seconds.
constexpr DWORD kBurstTexture = 1;
constexpr DWORD kBurstFirstPart = 4;
constexpr DWORD kBurstCurve = 3;
constexpr FLOAT kBurstLife = 2.0f;
constexpr DWORD kWhite = 0xFFFFFFFF;
// Added to a page number to reach its entry in m_dwTutorialTextIds: page 24 reads entry 28.
constexpr INT kTutorialIdOffset = 4;
} // namespace

// The kind is copied into m_kind, so a caller may pass a temporary, as the default argument and
// CShootLevel's constructor do.
CMiniGameLevel::CMiniGameLevel(SSharedInfos* pSharedInfos, WORD wIndex, const SMiniGameKind& kind)
    : CLevel(pSharedInfos, wIndex), m_kind(kind)
{
    // The base constructor takes no kind, so the element type is set once it has run.
    m_dwType = kind.dwType;
}

CMiniGameLevel::~CMiniGameLevel() = default;

// The base part goes first and the kind's part straight after it, with no length or tag between
// them. ReadProgress takes them in the same order, so a change to one side needs the same change
// on the other.
HRESULT CMiniGameLevel::WriteProgress(CStream* pStream)
{
    if (CLevel::WriteProgress(pStream) < 0)
        return RESULT_FAILED;
    return WriteKindProgress(pStream);
}

// The base part is read first, so the kind's reader works with whatever current stage that part
// leaves. The version goes to the base alone: a kind's reader cannot tell record versions apart.
HRESULT CMiniGameLevel::ReadProgress(CStream* pStream, DWORD dwVersion)
{
    if (CLevel::ReadProgress(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    return ReadKindProgress(pStream);
}

// Success without writing, so that a level whose class adds nothing still has a valid record made
// of the base part.
HRESULT CMiniGameLevel::WriteKindProgress(CStream*)
{
    return RESULT_OK;
}

HRESULT CMiniGameLevel::ReadKindProgress(CStream*)
{
    return RESULT_OK;
}

// The charges live in the game data and not in the level, so a kind's reader hands them over here
// once its record has proved sound. Without game data they are dropped.
void CMiniGameLevel::RestoreCharges(FLOAT fSolve, FLOAT fSkip)
{
    if (SGameData* pData = GetGameData())
    {
        pData->m_fSolveCharge = fSolve;
        pData->m_fSkipCharge = fSkip;
    }
}

// The base handles stages as SStageBase, while a kind casts them to its own larger record. The
// size given to the constructor must therefore be that of the kind's record, or the casts would
// reach past the block.
HRESULT CMiniGameLevel::AllocStages(DWORD dwCount)
{
    return AllocStageRecords(dwCount, m_kind.nStageSize);
}

DWORD CMiniGameLevel::GetTutorialKind()
{
    return m_kind.dwTutorialKind;
}

INT CMiniGameLevel::GetFirstTutorialPage()
{
    return m_kind.iFirstTutorialPage;
}

INT CMiniGameLevel::GetLastTutorialPage()
{
    return m_kind.iLastTutorialPage;
}

DWORD CMiniGameLevel::IsCameraLocked()
{
    return 1;
}

bool CMiniGameLevel::IgnoresMisses()
{
    return true;
}

bool CMiniGameLevel::HandlesDrag()
{
    return true;
}

// The HUD stays on screen, so code that lays out a board, such as CShootLevel::Build, has to keep
// clear of the menu bar's width.
bool CMiniGameLevel::IsHudHidden()
{
    return false;
}

bool CMiniGameLevel::IsObjectListHidden()
{
    return true;
}

bool CMiniGameLevel::IsHintRechargePaused()
{
    return true;
}

bool CMiniGameLevel::IsHintDisabled()
{
    return true;
}

bool CMiniGameLevel::HasNoStars()
{
    return true;
}

bool CMiniGameLevel::UsesHints()
{
    return false;
}

// Queues the stage's leave text and sets the waiting text as the objective. A completed stage is
// passed over: EndSolvedStage calls this itself before it sets m_bStageCompleted, and a later call
// must not queue the text again.
INT CMiniGameLevel::OnLeave()
{
    SStageBase* pStage = GetStage(m_dwCurrentStage);
    if (!pStage || m_bStageCompleted)
        return 0;
    STextRecord& leave = pStage->leaveText;
    // An index of -1 means no text. A text without bRepeat is marked done and shown once; a
    // repeating one keeps bDone at 0 and comes back on the next leave.
    if (leave.iStringIndex != -1 && !leave.bDone)
    {
        PushPopupText(leave.iStringIndex);
        leave.bDone = leave.bRepeat ? 0 : 1;
    }
    if (CHiddenObjectsWorld* pWorld = GetWorld())
        pWorld->SetObjectiveText(&pStage->leaveWaitingText);
    return 0;
}

// Counts both charges down to 0 and, on the frame one runs out, swaps its charging button for the
// usable one and sets off the burst. A charge already at 0 changes no button, so button bytes
// restored from a progress record must already agree with the charges.
void CMiniGameLevel::UpdateCharges(BYTE* pabButtons)
{
    SGameData* pData = GetGameData();
    if (!pData)
        return;
    // The time factor is the frame's length counted in frames, the unit the charges are kept in.
    const FLOAT fStep = static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor);
    struct SCharge
    {
        FLOAT* pfCharge;
        DWORD dwCharged, dwCharging;
        FLOAT fBurstY;
    };
    const SCharge aCharges[] = {
        {&pData->m_fSolveCharge, MINIGAME_BUTTON_SOLVE, MINIGAME_BUTTON_SOLVE_CHARGING, MINIGAME_SOLVE_BURST_Y},
        {&pData->m_fSkipCharge, MINIGAME_BUTTON_SKIP, MINIGAME_BUTTON_SKIP_CHARGING, MINIGAME_SKIP_BURST_Y},
    };
    CHiddenObjectsWorld* pWorld = GetWorld();
    for (const SCharge& charge : aCharges)
    {
        // Without this test a finished charge would set its button and burst again on every frame.
        if (*charge.pfCharge <= 0.0f)
            continue;
        *charge.pfCharge -= fStep;
        // With 0.4 left and a step of 1.0 the charge falls to -0.6, passes this test and is set to
        // exactly 0 below.
        if (*charge.pfCharge > 0.0f)
            continue;
        *charge.pfCharge = 0.0f;
        pabButtons[charge.dwCharged] = 1;
        pabButtons[charge.dwCharging] = 0;
        if (pWorld && pWorld->m_pParticules)
        {
            // The fractions scale with the virtual screen: at a width of 1000 the burst is at x =
            // 950.
            const vec3 vAt = {MINIGAME_CHARGE_BURST_X * m_pSharedInfos->m_wVirtualWidth,
                              charge.fBurstY * m_pSharedInfos->m_wVirtualHeight, 0.0f};
            pWorld->m_pParticules->ExplodeAround(&vAt, kBurstTexture, pData->m_byButtonParticleIndex + kBurstFirstPart,
                                                 kBurstCurve, kBurstLife, kWhite, nullptr);
        }
    }
}

// Refills the charges but leaves the button bytes alone. The kind has to set its charging bytes
// itself, as CShootLevel::Restart does when called with 1 just before this.
void CMiniGameLevel::StartCharges()
{
    if (SGameData* pData = GetGameData())
    {
        pData->m_fSolveCharge = pData->m_fSolveChargeFrames;
        pData->m_fSkipCharge = pData->m_fSkipChargeFrames;
    }
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->LoadGamesButtonsTexture();
}

// The world is tested first because the later tests read it. EndSolvedStage relies on that too:
// once this returns false, it uses the world without a test of its own.
bool CMiniGameLevel::IsStageEndHeld(BYTE bSolved)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !bSolved || m_bTimeOver)
        return true;
    if (pWorld->m_iLevelBusy || pWorld->m_iTooltipBusy)
        return true;
    // The move that solved the stage plays out first: its texts and the next screen come over a board at rest.
    if (IsBoardSettling())
        return true;
    if (pWorld->m_iScreenState == eScreenLevelOverlay || pWorld->m_iPendingScreenState == eScreenLevelOverlay)
        return true;
    // The request is made once; the switch to it runs over the next frames.
    return pWorld->m_iRequestedLevel != -1;
}

// Picks one way on, in the order bonus replay, next level, next stage, arrows; a field of -1 means
// that way is not set. It returns true also on frames that merely wait for the leave text, so the
// caller stops its play steps meanwhile.
bool CMiniGameLevel::EndSolvedStage(BYTE bSolved, INT iNextStage, INT iNextLevel)
{
    if (IsStageEndHeld(bSolved))
        return false;
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (pData && pData->m_iMode == GAME_MODE_BONUS)
        pWorld->ShowMoreBonus();
    else if (iNextLevel != -1)
    {
        // An index equal to the level count ends the game: with 12 levels, 0 to 11 are levels and
        // 12 is the end.
        if (static_cast<DWORD>(iNextLevel) == pWorld->m_dwLevelCount)
        {
            // The stage's leave text is read before the game ends, as it is before the next level: queued once
            // (the stage is then completed), and the game ends on the frame after it was read.
            if (!m_bStageCompleted)
            {
                // Must come before the flag is set, since OnLeave does nothing for a completed
                // stage.
                OnLeave();
                m_bStageCompleted = 1;
            }
            if (GetPopupText() == -1)
                CompleteGame();
        }
        else
            pWorld->RequestLevel(iNextLevel);
    }
    else if (iNextStage != -1)
        pWorld->RequestStage(iNextStage);
    else
        m_iMode = MINIGAME_MODE_ARROWS;
    return true;
}

// The id is handed back beside the text because the popup's setters take both. A page outside the
// table passes -1 on to GetString; the fixed text is returned when there is no world or strings
// manager.
const WCHAR* CMiniGameLevel::GetTutorialString(INT iPage, INT* piIndex)
{
    SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const INT iEntry = iPage + kTutorialIdOffset;
    // A page past the id table has no text.
    *piIndex = -1;
    if (pData && iEntry >= 0 && iEntry < static_cast<INT>(std::size(pData->m_dwTutorialTextIds)))
        *piIndex = static_cast<INT>(pData->m_dwTutorialTextIds[iEntry]);
    if (!pWorld || !pWorld->m_pStringsManager)
        return u"MISSING STRING !!!";
    return pWorld->m_pStringsManager->GetString(*piIndex);
}

void CMiniGameLevel::ShowTutorialPlain(INT iPage)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pTutorialText)
        return;
    INT iIndex = -1;
    const WCHAR* pszText = GetTutorialString(iPage, &iIndex);
    pWorld->m_pTutorialText->SetText(iIndex, pszText);
    pWorld->m_pTutorialText->LayoutPage(1);
}

void CMiniGameLevel::ShowTutorialFormat(INT iPage, INT iFirst, INT iSecond, INT iMarker)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pTutorialText)
        return;
    INT iIndex = -1;
    const WCHAR* pszFormat = GetTutorialString(iPage, &iIndex);
    pWorld->m_pTutorialText->SetTextFormat(iIndex, pszFormat, iFirst, iSecond);
    // The marker is replaced in the source text, so this has to stand after the text is set and
    // before the page is laid out from it.
    if (iMarker != TUTORIAL_MARKER_KEPT)
        ApplyTutorialMarker(iMarker == TUTORIAL_MARKER_LINE_BREAK);
    pWorld->m_pTutorialText->LayoutPage(1);
}

// The symbol table is indexed by character code and gives the code that stands for the marker in
// the loaded texts. Without a strings manager the plain character serves.
WCHAR CMiniGameLevel::TutorialMarker()
{
    const CHiddenObjectsWorld* pWorld = GetWorld();
    return pWorld && pWorld->m_pStringsManager
               ? static_cast<WCHAR>(pWorld->m_pStringsManager->m_awSymbols[MINIGAME_TUTORIAL_MARKER])
               : MINIGAME_TUTORIAL_MARKER;
}

// Edits the popup's source text in place: with the marker between A and B, the text becomes A,
// line break, B, or just A.
void CMiniGameLevel::ApplyTutorialMarker(bool bLineBreak)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    WCHAR* pszSource = pWorld && pWorld->m_pTutorialText ? pWorld->m_pTutorialText->m_szSource : nullptr;
    if (!pszSource)
        return;
    // Done before the page is wrapped, so that the lines break where the text does and not where the marker
    // stood among the words.
    const WCHAR wMarker = TutorialMarker();
    for (WCHAR* p = pszSource; *p; ++p)
        if (*p == wMarker)
        {
            if (!bLineBreak)
            {
                *p = 0;
                // The first marker ends the text, so later ones no longer matter; in line-break
                // mode the loop goes on and replaces them all.
                break;
            }
            *p = u'\n';
        }
}

// Works on a local copy, so the popup's laid-out page keeps its marker and this can run again on
// the next frame with either choice.
void CMiniGameLevel::RenderMarkedTutorialText(bool bLineBreak)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (!pWorld || !pData || !pWorld->m_pTutorialText || !pWorld->m_pTutorialText->m_szPage || !pWorld->m_pFont)
        return;
    const WCHAR wMarker = TutorialMarker();
    WCHAR szText[POPUP_TEXT_UNITS];
    DWORD n = 0;
    // Stops one unit short of the buffer to leave room for the closing zero; a longer page is cut
    // there.
    for (const WCHAR* p = pWorld->m_pTutorialText->m_szPage; *p && n + 1 < POPUP_TEXT_UNITS; ++p)
    {
        if (*p == wMarker)
        {
            if (!bLineBreak)
                break;
            szText[n++] = u'\n';
            continue;
        }
        szText[n++] = *p;
    }
    szText[n] = 0;
    const vec3 vAt = {0.0f, 0.0f, 0.0f};
    vec3 vOut;
    pWorld->m_pFont->DrawText(&vOut, szText, &vAt, pData->m_wTextAlign, pWorld->m_dwGameFontColor,
                              pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
}

void CMiniGameLevel::RenderTutorialButtonPage(DWORD dwButton)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld)
        return;
    if (CMenus* pMenus = pWorld->m_pMenus)
    {
        // The container is shared, so whatever an earlier screen left showing is hidden before the
        // one button is shown.
        pMenus->HideScreenButtons();
        pMenus->ShowScreenButtonsById(&dwButton, 1);
        pMenus->UpdateScreenButtons();
        pMenus->RenderScreenButtons();
    }
    if (pWorld->m_pTutorialText)
        pWorld->m_pTutorialText->RenderText();
}

// A byte's position is its button id: the bytes 1, 0, 0, 1, 0, 1 show buttons 0, 3 and 5. Ids past
// the 32 that fit are left out.
void CMiniGameLevel::RenderScreenButtons(const BYTE* pabButtons, DWORD dwCount)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pMenus)
        return;
    DWORD adwIds[32];
    DWORD n = 0;
    for (DWORD i = 0; i < dwCount && n < std::size(adwIds); ++i)
        if (pabButtons[i])
            adwIds[n++] = i;
    CMenus* pMenus = pWorld->m_pMenus;
    pMenus->HideScreenButtons();
    pMenus->ShowScreenButtonsById(adwIds, n);
    pMenus->UpdateScreenButtons();
    pMenus->RenderScreenButtons();
}

void CMiniGameLevel::RenderButtonsOrOverlay(const BYTE* pabButtons, DWORD dwCount)
{
    if (m_iMode == MINIGAME_MODE_ARROWS)
        RenderOverlay();
    else
        RenderScreenButtons(pabButtons, dwCount);
}

// The text after the marker stays when the reward is not 0 and is cut off otherwise. Without a
// hint object the maximum is given as 0.
void CMiniGameLevel::ShowRewardPage(INT iPage, WORD wHintReward)
{
    const CHiddenObjectsWorld* pWorld = GetWorld();
    ShowTutorialFormat(iPage, wHintReward, pWorld && pWorld->m_pHint ? pWorld->m_pHint->m_wMaxHints : 0,
                       wHintReward != 0 ? TUTORIAL_MARKER_LINE_BREAK : TUTORIAL_MARKER_END);
}

void CMiniGameLevel::ShowChargePage(INT iPage, bool bSolve)
{
    if (const SGameData* pData = GetGameData())
        ShowTutorialFormat(iPage, ChargeMinutes(bSolve ? pData->m_fSolveChargeFrames : pData->m_fSkipChargeFrames), 0);
}

// The cast drops the fraction: a charge of two and a half minutes is given as 2.
INT CMiniGameLevel::ChargeMinutes(FLOAT fFrames)
{
    return static_cast<INT>(fFrames / static_cast<FLOAT>(FRAMES_PER_MINUTE));
}
