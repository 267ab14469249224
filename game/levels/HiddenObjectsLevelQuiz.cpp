// CHiddenObjectsLevel's quiz mode: the question and its answers over the darkened scene, the choice and its
// confirmation, and the chosen answer's reaction.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"

namespace
{
// Units cleared before each wrap, as the buffers' first use had them.
constexpr DWORD kClearedUnits = 260;
// Counts the first draw too, so a slot gets at most 63 redraws before StartQuiz steps to the next
// free answer.
constexpr int kDrawTries = 64;
// Where each display slot's answer stands: x from the screen centre in widths, y in heights.
struct SSlotPlace
{
    FLOAT fX, fY;
};
constexpr SSlotPlace kOneColumn[QUIZ_ANSWERS] = {{0.0f, 0.25f}, {0.0f, 0.40625f}, {0.0f, 0.5625f}, {0.0f, 0.71875f}};
// Slots 0 and 2 stand in the left column, 1 and 3 in the right one, each an eighth of the height
// above its left neighbour. On a screen 1280 wide the columns are centred 320 to either side of
// the middle.
constexpr SSlotPlace kTwoColumns[QUIZ_ANSWERS] = {
    {-0.25f, 0.421875f}, {0.25f, 0.296875f}, {-0.25f, 0.671875f}, {0.25f, 0.546875f}};

// The separator and the space are looked for in the strings manager's own form; without a manager
// they stay as they are.
WCHAR Symbol(const CStringsManager* pStrings, WCHAR c)
{
    return pStrings ? pStrings->Symbol(c) : c;
}
} // namespace

// Fetches a game string, decodes it if needed, turns each '|' into a line break and wraps it to
// fWidth. pszOut must have room for both kClearedUnits and QUIZ_TEXT_UNITS units, as the one is
// cleared and the other may be filled.
void CHiddenObjectsLevel::WrapQuizText(INT iString, WCHAR* pszOut, FLOAT fWidth)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    std::fill(pszOut, pszOut + kClearedUnits, WCHAR(0));
    const CStringsManager* pStrings = pWorld ? pWorld->m_pStringsManager : nullptr;
    const WCHAR* pszText = pStrings ? pStrings->GetGameString(iString) : u"MISSING GAME STRING !!!";
    // The text in a buffer of its own length: a game string may be longer than any fixed scratch buffer.
    std::vector<WCHAR> text(pszText, pszText + std::char_traits<char16_t>::length(pszText) + 1);
    // Decoding works in place, so it is done on the copy and the manager's string stays intact.
    // pWorld is not null here, since pStrings was taken from it.
    if (pStrings && pWorld->m_iFontType == STRINGS_MODE_INDEXED)
        pStrings->DecodeIndexed(text.data());
    // The range stops before the last unit, which is the terminator.
    std::replace(text.begin(), text.end() - 1, Symbol(pStrings, u'|'), WCHAR(u'\n'));
    CQuarnelFont* pFont = pWorld ? pWorld->m_pFont : nullptr;
    // Without a font nothing can be measured, so the text is copied unwrapped and cut to leave
    // room for the terminator.
    if (!pFont)
    {
        const size_t n = std::min<size_t>(text.size() - 1, QUIZ_TEXT_UNITS - 1);
        std::memcpy(pszOut, text.data(), n * sizeof(WCHAR));
        pszOut[n] = 0;
        return;
    }
    // A border wider than the column makes the width negative, and converting a float outside the
    // range of WORD is undefined, hence the clamp first.
    const WORD wWidth = WORD(std::clamp(fWidth, 0.0f, 65535.0f));
    pFont->WrapText(pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, text.data(), pszOut, QUIZ_TEXT_UNITS, wWidth,
                    Symbol(pStrings, u' '), pStrings ? pStrings->m_awNoBreakBefore : nullptr,
                    pStrings ? pStrings->m_awNoBreakAfter : nullptr);
}

// Prepares everything RenderQuiz reads: the wrapped texts, no chosen answer, a fade at its start,
// and the order of the answers. m_abyQuizSlots maps a display slot to an answer and holds each of
// the four numbers once.
HRESULT CHiddenObjectsLevel::StartQuiz()
{
    SGameData* pData = GetGameData();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!pData || !s)
        return RESULT_FAILED;
    m_byQuizAnswer = QUIZ_NO_ANSWER;
    m_fTransition = 0.0f;
    const SQuiz& q = s->quiz;
    const FLOAT fWidth = m_pSharedInfos->m_wVirtualWidth;
    WrapQuizText(q.iQuestion, pData->m_szQuizQuestion, fWidth - pData->m_wQuizQuestionBorder);
    // Each of two columns gets half the width: with 1280 and a border of 40 an answer wraps at
    // 600, in one column at 1240.
    const FLOAT fColumn = q.dwLayout == QUIZ_LAYOUT_ONE_COLUMN ? fWidth : fWidth / 2.0f;
    DWORD dwPresent = 0;
    for (DWORD a = 0; a < QUIZ_ANSWERS; ++a)
    {
        // A text of -1 marks an absent answer. It still takes part in the draw below, so the slots
        // remain a full permutation, and RenderQuiz leaves its slot empty.
        if (q.answers[a].iText == -1)
        {
            pData->m_szQuizAnswers[a][0] = 0;
            continue;
        }
        ++dwPresent;
        WrapQuizText(q.answers[a].iText, pData->m_szQuizAnswers[a], fColumn - pData->m_wQuizAnswersBorder);
    }

    // Four distinct answers in a random order, then the present ones moved to fixed slots by their number.
    bool abTaken[QUIZ_ANSWERS] = {};
    for (DWORD k = 0; k < QUIZ_ANSWERS; ++k)
    {
        // The top two bits of the draw give 0 to 3.
        DWORD a = GetRandom(m_pSharedInfos) >> 30;
        for (int n = 1; n < kDrawTries && abTaken[a]; ++n)
            a = GetRandom(m_pSharedInfos) >> 30;
        // Fewer than four answers are taken whenever this runs, so stepping forward reaches a free
        // one.
        while (abTaken[a])
            a = (a + 1) % QUIZ_ANSWERS;
        abTaken[a] = true;
        m_abyQuizSlots[k] = BYTE(a);
    }
    auto present = [&](DWORD dwSlot) { return q.answers[m_abyQuizSlots[dwSlot]].iText != -1; };
    // Swaps into the slot the first slot from dwFrom on whose answer is (or is not) present.
    auto swapInto = [&](DWORD dwSlot, bool bPresent, DWORD dwFrom)
    {
        for (DWORD k = dwFrom; k < QUIZ_ANSWERS; ++k)
            if (present(k) == bPresent)
            {
                std::swap(m_abyQuizSlots[k], m_abyQuizSlots[dwSlot]);
                return;
            }
    };
    // With fewer than four answers the present ones get fixed slots: one goes to slot 2, two to
    // slots 1 and 3, three to slots 1 to 3. With all four the drawn order stays.
    switch (dwPresent)
    {
    case 1:
        swapInto(2, true, 0);
        break;
    case 2:
        swapInto(0, false, 0);
        // Starts at slot 1 so that the absent answer just put into slot 0 is not taken out again.
        // With answers 0 and 1 absent, the order 2 0 3 1 becomes 0 2 3 1 and then 0 2 1 3, which
        // shows answers 2 and 3 in slots 1 and 3.
        swapInto(2, false, 1);
        break;
    case 3:
        swapInto(0, false, 0);
        break;
    default:
        break;
    }
    return RESULT_OK;
}

// Draws the quiz and handles its clicks in one pass, since the hover test comes from drawing the
// texts. RESULT_OK means a click was used, RESULT_FAILED also stands for a frame without one.
HRESULT CHiddenObjectsLevel::RenderQuiz()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!pWorld || !pData || !s)
        return RESULT_FAILED;
    SSharedInfos* p = m_pSharedInfos;
    const FLOAT fW = p->m_wVirtualWidth, fH = p->m_wVirtualHeight;
    // The fade progress as an alpha of at least 1: half way gives 127.
    const DWORD dwAlpha = std::max<DWORD>(1, DWORD(std::clamp(m_fTransition, 0.0f, 1.0f) * 255.0f));
    if (pWorld->m_pBackground)
        pWorld->m_pBackground->RenderFade(BYTE(dwAlpha));
    const DWORD dwMain = (dwAlpha << 24) | (pWorld->m_dwGameFontColor & 0x00FFFFFF);
    const DWORD dwChosen = (dwAlpha << 24) | (pData->m_dwHighlightColor & 0x00FFFFFF);
    bool abHover[QUIZ_ANSWERS] = {};
    if (CQuarnelFont* pFont = pWorld->m_pFont)
    {
        const vec3 vQuestion = {0.0f, fH / 16.0f, 0.0f};
        vec3 vOut;
        pFont->DrawText(&vOut, pData->m_szQuizQuestion, &vQuestion, FONT_SCREEN_CENTER_X, dwMain,
                        pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
        const SSlotPlace* pPlaces = s->quiz.dwLayout == QUIZ_LAYOUT_ONE_COLUMN ? kOneColumn : kTwoColumns;
        const float afPointer[2] = {p->m_fMouseX, p->m_fMouseY};
        for (DWORD k = 0; k < QUIZ_ANSWERS; ++k)
        {
            const BYTE a = m_abyQuizSlots[k] % QUIZ_ANSWERS;
            if (s->quiz.answers[a].iText == -1)
                continue;
            const vec3 vAt = {pPlaces[k].fX * fW, pPlaces[k].fY * fH, 0.0f};
            pFont->DrawText(&vOut, pData->m_szQuizAnswers[a], &vAt, FONT_SCREEN_CENTER_X | FONT_CENTER_Y,
                            a == m_byQuizAnswer ? dwChosen : dwMain, pWorld->m_fGameFontWidth,
                            pWorld->m_fGameFontHeight, afPointer, nullptr, 0);
            // DrawText reports through z whether the pointer is on the text. The flags are kept by
            // slot, so the click below must go through m_abyQuizSlots to reach the answer.
            abHover[k] = vOut.z != 0.0f;
        }
    }
    CMenus* pMenus = pWorld->m_pMenus;
    // The confirming button appears only after a choice and is tested before the answers, so a
    // click on it is not also taken as a new choice.
    if (m_byQuizAnswer != QUIZ_NO_ANSWER && pMenus)
    {
        pMenus->HideNavButtons();
        pMenus->ShowNavButtons(0, 1, 0);
        pMenus->UpdateNavButtons();
        pMenus->RenderNavButtons();
        if (pMenus->PickNavButton() != NAV_NONE)
        {
            pMenus->PlayClickSound();
            ApplyAnswer();
            return RESULT_OK;
        }
    }
    // Until it is confirmed the choice can be changed with each click; the highlight follows when
    // the texts are next drawn.
    if (p->m_bMouseReleased[0])
        for (DWORD k = 0; k < QUIZ_ANSWERS; ++k)
            if (abHover[k])
            {
                m_byQuizAnswer = m_abyQuizSlots[k] % QUIZ_ANSWERS;
                if (pMenus)
                    pMenus->PlayClickSound();
                return RESULT_OK;
            }
    return RESULT_FAILED;
}

// Carries out the chosen answer's reaction in a fixed order: popup, actions, level or stage
// change, tooltips, sound.
HRESULT CHiddenObjectsLevel::ApplyAnswer()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!pWorld || !s || m_byQuizAnswer >= QUIZ_ANSWERS)
        return RESULT_FAILED;
    const SQuizAnswer& answer = s->quiz.answers[m_byQuizAnswer];
    const SQuizReaction& r = answer.bOwnReaction ? answer.first : answer.second;
    if (r.iPopup != -1)
        PushPopupText(r.iPopup);
    // Of these actions only the toggle is given this level's index.
    if (r.actions.pToggle)
        r.actions.pToggle->Apply(m_wIndex);
    // The casts give the list one common type, which the loop needs to run over different action
    // classes.
    for (CStageAction* pAction :
         {static_cast<CStageAction*>(r.actions.pShow), static_cast<CStageAction*>(r.actions.pHide),
          static_cast<CStageAction*>(r.actions.pDeactivate), static_cast<CStageAction*>(r.actions.pActivate)})
        if (pAction)
            pAction->Apply(ACTION_NO_LEVEL);
    // A next level takes precedence over a next stage. The number just past the last level ends
    // the game: with 12 levels, 0 to 11 request a level and 12 completes the game.
    if (r.iNextLevel != -1)
    {
        if (DWORD(r.iNextLevel) == pWorld->m_dwLevelCount)
            CompleteGame();
        else
            pWorld->RequestLevel(r.iNextLevel);
    }
    else if (r.iNextStage != -1)
        pWorld->RequestStage(r.iNextStage);
    if (r.actions.pSetStage)
        r.actions.pSetStage->Apply(ACTION_NO_LEVEL);
    // Comes after the actions, so the tooltips are checked against the state those have left.
    for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
        if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
            if (!pTooltip->m_bCompleted)
                pTooltip->CheckCompletion();
    PlayLevelSound(r.wSound);
    return RESULT_OK;
}
