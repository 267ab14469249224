// CPopupText: paged dialog text with its markup, speakers, pagination, typing and fades; DrawTextCallback.
#include "frontend/PopupText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/Screenshot.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/SceneLabels.h"
#include "platform/win32/User.h"

namespace
{
// Each of the three buffers holds this many units with the terminator, so a text keeps at most
// 4095 characters. Clear, LayoutPage and ShowWholePage set or copy whole buffers of this size, so
// all three must stay equally large.
constexpr DWORD kUnits = POPUP_TEXT_UNITS;
// Markup values and the sound's path hold fewer units than this.
constexpr DWORD kValueUnits = MAX_PATH;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kBlack = 0xFF000000;
// A label of this side takes the width between the previous and next navigation buttons.
constexpr DWORD kLabelBetweenButtons = 2;
// The typing step is per frame of 1/30 s: two units a frame.
constexpr float kTypingStep = 2.0f;
// At a time factor of 1 a fade takes about ten frames to pass 1.0.
constexpr float kFadeStep = 0.1f;
const WCHAR kNoReload[] = u"CAN'T HOT RELOAD THIS TEXT !!!";

// The cast is unchecked: a popup text may only be used in a world that really is a
// CHiddenObjectsWorld.
CHiddenObjectsWorld* World(SSharedInfos* p)
{
    return static_cast<CHiddenObjectsWorld*>(p->m_pWorld);
}

size_t Length(const WCHAR* psz)
{
    size_t n = 0;
    while (psz[n])
        ++n;
    return n;
}

// Copies at most nCapacity - 1 units and terminates.
void CopyBounded(WCHAR* pszOut, DWORD nCapacity, const WCHAR* pszIn)
{
    // The terminator is written in any case, so nCapacity must be at least 1. A null input gives
    // an empty string, and with a capacity of 4 "abcd" becomes "abc".
    DWORD n = 0;
    if (pszIn)
        for (; n + 1 < nCapacity && pszIn[n]; ++n)
            pszOut[n] = pszIn[n];
    pszOut[n] = 0;
}
} // namespace

void DrawTextCallback(const vec3* pPosition, DWORD dwColor, const float* pScale, DWORD dwValue, void* pData,
                      void* pUserData)
{
    if (!pData || !pUserData || !pScale)
        return;
    // A void pointer has to go back to the type it was stored from before it can be cast down, so
    // whoever sets a node's user data must hand over a CWorld pointer.
    CManagedWorld* pWorld = static_cast<CManagedWorld*>(static_cast<CWorld*>(pUserData));
    if (!pWorld->m_pFont)
        return;
    vec3 vOut;
    pWorld->m_pFont->DrawText(&vOut, static_cast<const WCHAR*>(pData), pPosition, dwValue, dwColor, pScale[0],
                              pScale[1], nullptr, nullptr, 0);
}

CPopupText::CPopupText(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CPopupText::~CPopupText()
{
    FreeBuffers();
}

// m_pszPage and m_pszNext point into m_szSource and are not reset here. Unload clears them
// beforehand, and Create does so once the new buffers exist.
void CPopupText::FreeBuffers()
{
    delete[] m_szSource;
    delete[] m_szPage;
    delete[] m_szTyped;
    m_szSource = m_szPage = m_szTyped = nullptr;
}

HRESULT CPopupText::Load()
{
    return RESULT_OK;
}

HRESULT CPopupText::Unload()
{
    // The node goes first because its data is m_szTyped, which FreeBuffers deletes below.
    if (m_pTextNode)
        m_pSharedInfos->m_pWorld->m_p3DEngine->DestroyContainer(m_pTextNode);
    m_pTextNode = nullptr;
    Clear();
    FreeBuffers();
    return RESULT_OK;
}

HRESULT CPopupText::Create(FLOAT fCharWidth, FLOAT fCharHeight)
{
    m_fCharWidth = fCharWidth;
    m_fCharHeight = fCharHeight;
    FreeBuffers();
    // The empty parentheses fill the buffers with zeros. LayoutPage takes an empty m_szPage as the
    // sign of a first page, and the node must find a terminated text before anything has been
    // typed.
    m_szSource = new (std::nothrow) WCHAR[kUnits]();
    m_szPage = new (std::nothrow) WCHAR[kUnits]();
    m_szTyped = new (std::nothrow) WCHAR[kUnits]();
    if (!m_szSource || !m_szPage || !m_szTyped)
    {
        FreeBuffers();
        return RESULT_FAILED;
    }
    m_pszPage = m_pszNext = nullptr;
    m_nPageLength = m_nTyped = 0;

    C3DEngine* pEngine = m_pSharedInfos->m_pWorld->m_p3DEngine;
    if (m_pTextNode)
        pEngine->DestroyContainer(m_pTextNode);
    m_pTextNode = pEngine->CreateCallbackContainer(0xFFFFFFFF, false);
    if (!m_pTextNode)
        return RESULT_FAILED;
    m_pTextNode->SetCallback(DrawTextCallback);
    m_pTextNode->SetUserData(m_pSharedInfos->m_pWorld);
    m_pTextNode->SetScale(fCharWidth, fCharHeight);
    m_pTextNode->SetValue(m_pSharedInfos->m_pGameData->m_wTextAlign);
    // The node gets m_szTyped once. Typing and ShowWholePage then change the characters in place
    // without setting the data again, so this buffer must not be reallocated without a new
    // SetData.
    m_pTextNode->SetData(m_szTyped);
    return RESULT_OK;
}

WCHAR CPopupText::Symbol(char c) const
{
    const CStringsManager* pStrings = World(m_pSharedInfos)->m_pStringsManager;
    // Going through BYTE keeps a character above 127 from being sign-extended to a value such as
    // 0xFFE9. Without a strings manager a symbol stands for itself.
    const WCHAR w = static_cast<BYTE>(c);
    return pStrings ? pStrings->Symbol(w) : w;
}

// True also means that the strings manager exists; callers use its pointer without a further check
// after this test.
bool CPopupText::IsIndexed() const
{
    const CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    return pWorld->m_pStringsManager && pWorld->m_iFontType == STRINGS_MODE_INDEXED;
}

const SSceneLabel* CPopupText::Speaker(INT iLabel) const
{
    const CSceneLabels* pLabels = World(m_pSharedInfos)->m_pLabels;
    if (!pLabels || !pLabels->m_pLabels || iLabel < 0 || static_cast<DWORD>(iLabel) >= pLabels->m_dwLabelCount)
        return nullptr;
    return &pLabels->m_pLabels[iLabel];
}

bool CPopupText::HasBubble(INT iLabel) const
{
    const SSceneLabel* pLabel = Speaker(iLabel);
    return pLabel && (pLabel->dwSide == LABEL_FROM_LEFT || pLabel->dwSide == LABEL_FROM_RIGHT);
}

vec3 CPopupText::SpeakerPosition(INT iLabel) const
{
    // The centre of the labels element's object drawn by the label's part.
    const SSceneLabel* pLabel = Speaker(iLabel);
    const CSceneLabels* pLabels = World(m_pSharedInfos)->m_pLabels;
    // A missing label, a missing object table or a part past its end puts the speaker at the
    // centre of the screen instead of reading outside the table.
    if (!pLabel || !pLabels->m_pObjects || pLabel->dwPart >= pLabels->m_dwObjectCount)
        return vec3{0.0f, 0.0f, 0.0f};
    return pLabels->m_pObjects[pLabel->dwPart].vCentre;
}

void CPopupText::PlayClickSound()
{
    if (CMenus* pMenus = World(m_pSharedInfos)->m_pMenus)
        pMenus->PlayClickSound();
}

void CPopupText::SetSource(INT iStringIndex, const WCHAR* pszText)
{
    m_nStringIndex = iStringIndex;
    if (!m_szSource)
        return;
    CopyBounded(m_szSource, kUnits, pszText);
    const WCHAR wLineBreak = Symbol('|');
    for (WCHAR* p = m_szSource; *p; ++p)
        if (*p == wLineBreak)
            *p = u'\n';
    // The next LayoutPage starts from m_pszNext, so a new source begins at its first page. With
    // m_pszPage null, PreviousPage treats the text as being on its first page until a page has
    // been laid out.
    m_pszNext = m_szSource;
    m_pszPage = nullptr;
}

void CPopupText::SetText(INT iStringIndex, const WCHAR* pszText)
{
    // Without buffers only the index is kept, so that ReloadText can still fetch the string after
    // Create.
    if (!m_szSource)
    {
        m_nStringIndex = iStringIndex;
        return;
    }
    if (!IsIndexed())
    {
        SetSource(iStringIndex, pszText);
        return;
    }
    // DecodeIndexed works in place, so it gets a copy and the caller's string stays untouched.
    WCHAR* pszDecoded = new (std::nothrow) WCHAR[kUnits];
    if (!pszDecoded)
        return;
    CopyBounded(pszDecoded, kUnits, pszText);
    World(m_pSharedInfos)->m_pStringsManager->DecodeIndexed(pszDecoded);
    SetSource(iStringIndex, pszDecoded);
    delete[] pszDecoded;
}

void CPopupText::SetTextFormatArgs(INT iStringIndex, const WCHAR* pszFormat, const INT* pArgs, DWORD nArgs)
{
    if (!m_szSource)
        return;
    nArgs = std::min(nArgs, POPUP_FORMAT_MAX_ARGS);
    // FormatString below is handed four values whatever the caller gave; those not given are 0.
    INT a[POPUP_FORMAT_MAX_ARGS] = {};
    for (DWORD i = 0; i < nArgs; ++i)
        a[i] = pArgs[i];
    WCHAR* pszText = new (std::nothrow) WCHAR[kUnits];
    if (!pszText)
        return;
    CopyBounded(pszText, kUnits, pszFormat);

    if (!IsIndexed())
    {
        // A format from data takes integer placeholders only, and no more than the caller gives.
        bool bAccepted = false;
        // The check is made for each placeholder count from 0 up to nArgs: with two arguments, "%d
        // of %d" is tried for 0, 1 and 2. If no count fits, pszText still holds the plain format
        // and is shown unfilled.
        for (DWORD n = 0; n <= nArgs && !bAccepted; ++n)
            bAccepted = IsIntegerFormat(pszText, static_cast<int>(n));
        if (bAccepted)
            FormatString(pszText, kUnits, pszFormat, a[0], a[1], a[2], a[3]);
        SetSource(iStringIndex, pszText);
        delete[] pszText;
        return;
    }

    // Indexed texts: every placeholder is the '%' symbol and one unit after it; each takes the next argument,
    // formatted as a number and turned into characters like the rest of the text.
    const CStringsManager* pStrings = World(m_pSharedInfos)->m_pStringsManager;
    // The text has to be decoded before the count below, because Symbol('%') gives a character and
    // not a symbol index.
    pStrings->DecodeIndexed(pszText);
    const WCHAR wPercent = Symbol('%');
    DWORD nPlaceholders = 0;
    for (const WCHAR* p = pszText; *p; ++p)
        if (*p == wPercent)
            ++nPlaceholders;
    if (nPlaceholders > nArgs)
    {
        SetSource(iStringIndex, pszText);
        delete[] pszText;
        return;
    }
    // Sixteen units per number are enough: the longest 32-bit value, -2147483648, takes 11, and
    // the '$' after it makes 12. Four of them use 48 units, which leaves room for the terminator.
    WCHAR szNumbers[POPUP_FORMAT_MAX_ARGS * 16];
    szNumbers[0] = 0;
    size_t nUsed = 0;
    // The numbers are joined in one string with '$' after each, so 7 and 12 give "7$12$", and a
    // single DecodeIndexed call turns them all into characters. The max with 0 keeps a failed
    // format from moving nUsed backwards.
    for (DWORD i = 0; i < nPlaceholders; ++i)
        nUsed += static_cast<size_t>(
            std::max(0, FormatString(szNumbers + nUsed, std::size(szNumbers) - nUsed, u"%d$", a[i])));
    pStrings->DecodeIndexed(szNumbers);
    const WCHAR wEnd = Symbol('$');

    WCHAR* pszOut = new (std::nothrow) WCHAR[kUnits];
    if (!pszOut)
    {
        delete[] pszText;
        return;
    }
    DWORD nOut = 0;
    auto Append = [&](WCHAR w)
    {
        // Characters past the buffer are dropped, and one unit stays free for the terminator
        // written after the loop.
        if (nOut + 1 < kUnits)
            pszOut[nOut++] = w;
    };
    const WCHAR* pNumber = szNumbers;
    for (const WCHAR* p = pszText; *p;)
    {
        if (*p != wPercent)
        {
            Append(*p++);
            continue;
        }
        // Copies one number up to its '$' and then steps over the separator, so the next
        // placeholder finds the next number. For "%d of %d" with "7$12$" the result is "7 of 12".
        for (; *pNumber && *pNumber != wEnd; ++pNumber)
            Append(*pNumber);
        if (*pNumber)
            ++pNumber;
        // Skips the '%' and the unit after it. When '%' is the last character only one unit is
        // skipped, since two would step over the terminator and the loop would run on past the
        // text.
        p += p[1] ? 2 : 1;
    }
    pszOut[nOut] = 0;
    SetSource(iStringIndex, pszOut);
    delete[] pszOut;
    delete[] pszText;
}

// After this LayoutPage does nothing until a new text is set, because m_pszNext is null. The
// buffers are tested one by one since Unload also calls this when Create never ran. State and
// progress stay as they are until the next LayoutPage sets them.
void CPopupText::Clear()
{
    m_nLabel = m_nPrevLabel = -1;
    m_nStringIndex = -1;
    m_pszPage = m_pszNext = nullptr;
    for (WCHAR* pBuffer : {m_szSource, m_szPage, m_szTyped})
        if (pBuffer)
            std::memset(pBuffer, 0, kUnits * sizeof(WCHAR));
    m_nPageLength = m_nTyped = 0;
}

void CPopupText::TakeMarkupValue(const WCHAR* pValue, const WCHAR* pEnd)
{
    // A value needs a key character followed by '='. Anything else, such as the empty value
    // between two commas, is ignored without ending the block.
    if (pEnd - pValue < 2 || pValue[1] != Symbol('='))
        return;
    const WCHAR wKey = pValue[0];
    pValue += 2;
    const size_t nLength = static_cast<size_t>(pEnd - pValue);
    if (nLength == 0 || nLength >= kValueUnits)
        return;
    WCHAR szValue[kValueUnits];
    std::copy(pValue, pEnd, szValue);
    szValue[nLength] = 0;
    CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    // The key is still compared through Symbol, in the text's own characters, while the value is
    // converted first because the digit test and the sound path below need plain characters.
    if (IsIndexed())
        pWorld->m_pStringsManager->ToDefaultCharset(szValue);

    if (wKey == Symbol('L'))
    {
        // A 1-based label of the labels element; anything else names no speaker.
        DWORD n = 0;
        for (size_t i = 0; i < nLength; ++i)
        {
            // Testing n before the multiplication keeps it from overflowing: from 65535 the
            // largest result is 655359, and the following digit is then refused.
            if (szValue[i] < u'0' || szValue[i] > u'9' || n > 0xFFFF)
                return;
            n = n * 10 + (szValue[i] - u'0');
        }
        // "L=3" selects index 2. A number without a label record leaves m_nLabel at the -1
        // LayoutPage set before parsing.
        if (n >= 1 && Speaker(static_cast<INT>(n - 1)))
            m_nLabel = static_cast<INT>(n - 1);
    }
    else if (wKey == Symbol('S'))
    {
        // Only the sound file's path is composed; a path that does not fit is ignored.
        WCHAR szPath[MAX_PATH];
        if (FormatString(szPath, MAX_PATH, u"%s%s", m_pSharedInfos->m_szDataPath, szValue) >= 0)
            CopyBounded(m_pSharedInfos->m_szTempPath, MAX_PATH, szPath);
    }
}

// For "\L=3,S=a.ogg\Hello" the two values go to TakeMarkupValue and the result points at "Hello".
// A page that does not begin with a backslash is returned unchanged. A block that is never closed
// reaches to pEnd, which leaves the page without text.
const WCHAR* CPopupText::ParseMarkup(const WCHAR* p, const WCHAR* pEnd)
{
    const WCHAR wOpen = Symbol('\\');
    if (p >= pEnd || *p != wOpen)
        return p;
    ++p;
    const WCHAR wSeparator = Symbol(',');
    bool bClosed = false;
    while (!bClosed && p < pEnd)
    {
        const WCHAR* pValue = p;
        while (p < pEnd && *p != wSeparator && *p != wOpen)
            ++p;
        const WCHAR* pValueEnd = p;
        // The character passed here is either a comma, after which another value follows, or the
        // closing backslash, which ends the loop.
        if (p < pEnd)
            bClosed = *p++ == wOpen;
        TakeMarkupValue(pValue, pValueEnd);
    }
    return p;
}

WORD CPopupText::WrapWidth() const
{
    const CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    const INT iFull = std::max(0, static_cast<INT>(m_pSharedInfos->m_wVirtualWidth) - pWorld->m_wPopupTextBorder);
    float fWidth = static_cast<float>(iFull);
    if (const SSceneLabel* pLabel = Speaker(m_nLabel))
    {
        // A label normally takes its own width from the line: with a virtual width of 1024, a
        // border of 24 and a label of 200, the text wraps at 800.
        float fReduced = fWidth - pLabel->wWidth;
        if (pLabel->dwSide == kLabelBetweenButtons && pWorld->m_pMenus)
        {
            const CMenus* pMenus = pWorld->m_pMenus;
            // With the two buttons at x 900 and 100 and a half width of 40, this leaves 800 - 120
            // = 680.
            fReduced = pMenus->m_navButtons[2].vPosition.x - pMenus->m_navButtons[3].vPosition.x -
                       3.0f * pMenus->m_fButtonHalfWidth;
        }
        // A label that leaves no room keeps the full width.
        if (fReduced > 0.0f)
            fWidth = fReduced;
    }
    // The limit keeps the conversion to WORD from wrapping a large width round to a small one.
    return static_cast<WORD>(std::min(fWidth, 65535.0f));
}

// Brings m_szTyped, m_nTyped and the state to the end of typing together. If m_nTyped stayed
// behind, it would no longer match the text on show.
void CPopupText::ShowWholePage()
{
    std::memcpy(m_szTyped, m_szPage, kUnits * sizeof(WCHAR));
    m_nTyped = m_nPageLength;
    m_nState = POPUP_SHOWN;
}

bool CPopupText::LayoutPage(BYTE bAnimate)
{
    if (!m_szSource || !m_pszNext)
        return false;
    CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    // This has to be read before m_szPage is cleared below.
    const bool bFirst = m_szPage[0] == 0;
    const WCHAR* pStart = m_pszNext;
    const WCHAR wBreak = Symbol('#');
    const WCHAR* pEnd = pStart;
    while (*pEnd && *pEnd != wBreak)
        ++pEnd;

    // The old speaker is kept for choosing the transition. The label is then reset so that a page
    // without an "L" value has no speaker. ParseMarkup must run before the wrapping, because
    // WrapWidth depends on the new label.
    const INT iPrevious = m_nLabel;
    m_nLabel = -1;
    const WCHAR* pText = ParseMarkup(pStart, pEnd);

    WCHAR* pszPageText = new (std::nothrow) WCHAR[kUnits];
    if (!pszPageText)
        return false;
    const size_t nText = static_cast<size_t>(pEnd - pText);
    std::copy(pText, pEnd, pszPageText);
    pszPageText[nText] = 0;
    std::memset(m_szPage, 0, kUnits * sizeof(WCHAR));
    std::memset(m_szTyped, 0, kUnits * sizeof(WCHAR));
    CQuarnelFont* pFont = pWorld->m_pFont;
    const CStringsManager* pStrings = pWorld->m_pStringsManager;
    if (pFont)
        m_nPageLength =
            pFont->WrapText(m_fCharWidth, 0.0f, pszPageText, m_szPage, kUnits, WrapWidth(), Symbol(' '),
                            pStrings ? pStrings->m_awNoBreakBefore : u"", pStrings ? pStrings->m_awNoBreakAfter : u"");
    else
    {
        CopyBounded(m_szPage, kUnits, pszPageText);
        m_nPageLength = static_cast<DWORD>(Length(m_szPage));
    }
    delete[] pszPageText;
    m_nTyped = 0;
    // For "A#B" the first layout leaves m_pszNext at "B", and the second sets it to null, which
    // UpdateText takes as the last page. A text ending in '#' gets an empty page at its end,
    // because the pointer then rests on the terminator and is not null.
    m_pszNext = *pEnd ? pEnd + 1 : nullptr;
    m_pszPage = pStart;

    const WORD wAlign = m_pSharedInfos->m_pGameData->m_wTextAlign;
    m_fProgress = 0.0f;
    m_vOffset = vec3{0.0f, 0.0f, 0.0f};
    m_nState = POPUP_SHOWN;
    if (m_pTextNode)
    {
        m_pTextNode->SetColor(kWhite, 0, 0);
        const vec3 vZero{0.0f, 0.0f, 0.0f};
        m_pTextNode->SetTranslation(&vZero);
        m_pTextNode->SetValue(wAlign);
    }

    // In a bubble the alignment is worked out once from the size of the whole page and kept in
    // m_vOffset, and the node draws with flags 0. Otherwise the text would be aligned anew for the
    // part typed so far and would shift as it grows.
    if (HasBubble(m_nLabel))
    {
        const DWORD dwSide = Speaker(m_nLabel)->dwSide;
        vec3 vSize{0.0f, 0.0f, 0.0f};
        if (pFont)
        {
            const vec3 vZero{0.0f, 0.0f, 0.0f};
            pFont->MeasureText(&vSize, m_szPage, m_fCharWidth, m_fCharHeight);
            pFont->AlignText(&m_vOffset, &vZero, wAlign, &vSize);
        }
        if (CBubbleText* pBubble = pWorld->m_pBubbleText)
            pBubble->SetSize(vSize.x, vSize.y, dwSide == LABEL_FROM_LEFT ? 1 : 0);
        if (m_pTextNode)
        {
            m_pTextNode->SetValue(0);
            m_pTextNode->SetColor(kBlack, 0, 0);
        }
        if (bAnimate)
        {
            // If the last speaker was on the same side, typing starts at once; from another side
            // the old label fades out first. With both labels at -1, as after Clear, the text also
            // starts in the fading-out state, where there is no old label to draw, and then fades
            // the new one in.
            if (Speaker(iPrevious))
                m_nState = Speaker(iPrevious)->dwSide == dwSide ? POPUP_TYPING : POPUP_SPEAKER_FADING_OUT;
            else
                m_nState = m_nPrevLabel != -1 ? POPUP_SPEAKER_FADING_IN : POPUP_SPEAKER_FADING_OUT;
        }
    }
    // The high bit means the key is down: holding Ctrl skips the fades and the typing of every
    // page laid out.
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m_nState = POPUP_SHOWN;
    if (m_nState == POPUP_SHOWN)
        ShowWholePage();

    // Stored only now because the choice above still needs the value from the layout before.
    // RenderBackground draws this label while it fades out.
    m_nPrevLabel = iPrevious;
    if (m_pTextNode)
        m_pTextNode->NotifyRoot();
    // Places the node and the bubble for the new page right away. NAV_NONE matches no command
    // there, so this call cannot lead back into LayoutPage.
    UpdateText(NAV_NONE, 0.0f);
    return bFirst;
}

bool CPopupText::PreviousPage()
{
    if (!m_szSource)
        return false;
    const WCHAR wBreak = Symbol('#');
    // The page before starts after the break before the one that ended it; the scan stays inside the source.
    const WCHAR* pStart = m_szSource;
    const bool bFirstPage = !m_pszPage || m_pszPage <= m_szSource;
    // In "AB#CD#EF" the page "EF" starts at 6. The scan starts at 4, just before the break at 5,
    // stops at the break at 2 and gives 3, the start of "CD". From "CD" it reaches the beginning
    // without a break and gives 0. A distance of 1 means that the first page is empty, and the
    // source start is right again.
    if (!bFirstPage && m_pszPage - m_szSource >= 2)
    {
        const WCHAR* p = m_pszPage - 2;
        while (p > m_szSource && *p != wBreak)
            --p;
        pStart = *p == wBreak ? p + 1 : m_szSource;
    }
    // LayoutPage begins at m_pszNext, so going back means moving that pointer first. On the first
    // page this lays out the same page again, and the result is false.
    m_pszNext = pStart;
    LayoutPage(1);
    return !bFirstPage;
}

INT CPopupText::UpdateText(INT iCommand, FLOAT fY)
{
    if (!m_szSource)
        return iCommand;
    CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    const bool bSpeaker = Speaker(m_nLabel) != nullptr;
    // A speaker's own position replaces fY, which only counts for pages without a speaker.
    const vec3 vBase = bSpeaker ? SpeakerPosition(m_nLabel) : vec3{0.0f, fY, 0.0f};
    if (m_pTextNode)
    {
        const vec3 vPlace{vBase.x + m_vOffset.x, vBase.y + m_vOffset.y, vBase.z + m_vOffset.z};
        m_pTextNode->SetTranslation(&vPlace);
        m_pTextNode->UpdateWorldMatrix();
    }

    const float fFactor = static_cast<float>(m_pSharedInfos->m_dTimeFactor);
    switch (m_nState)
    {
    case POPUP_SPEAKER_FADING_IN:
        m_fProgress += kFadeStep * fFactor;
        if (m_fProgress > 1.0f)
        {
            m_nState = POPUP_TYPING;
            m_fProgress = 0.0f;
        }
        break;
    case POPUP_TYPING:
        // The progress counts the characters due. At a time factor of 1 the first frame has 2.0,
        // types one and keeps 1.0, since the loop needs more than 1; each later frame has 3.0 and
        // types two. The remainder is carried over, so the speed follows the time factor and not
        // the frame rate.
        m_fProgress += kTypingStep * fFactor;
        // An empty page becomes shown here without a character being copied.
        if (m_nTyped >= m_nPageLength)
        {
            m_nState = POPUP_SHOWN;
            m_fProgress = 0.0f;
            break;
        }
        while (m_fProgress > 1.0f)
        {
            m_szTyped[m_nTyped] = m_szPage[m_nTyped];
            ++m_nTyped;
            m_szTyped[m_nTyped] = 0;
            if (m_pTextNode)
                m_pTextNode->NotifyRoot();
            m_fProgress -= 1.0f;
            if (m_nTyped >= m_nPageLength)
            {
                m_nState = POPUP_SHOWN;
                m_fProgress = 0.0f;
                break;
            }
        }
        break;
    case POPUP_SPEAKER_FADING_OUT:
        m_fProgress += kFadeStep * fFactor;
        if (m_fProgress > 1.0f)
        {
            m_nState = POPUP_SPEAKER_FADING_IN;
            m_nPrevLabel = -1;
            m_fProgress = 0.0f;
        }
        break;
    default:
        break;
    }

    if (HasBubble(m_nLabel) && pWorld->m_pBubbleText)
        pWorld->m_pBubbleText->SetPosition(&vBase);

    // The command is handled after the state step, so a page whose typing ended in this same call
    // already counts as shown and NAV_NEXT turns it.
    switch (iCommand)
    {
    case NAV_PREVIOUS:
        PlayClickSound();
        // On the first page the command goes back to the caller, who can then leave the text.
        return PreviousPage() ? NAV_NONE : NAV_PREVIOUS;
    case NAV_NEXT:
    case NAV_NEXT_VALIDATE:
        PlayClickSound();
        // The first press during a fade or the typing only completes the page; the next one turns
        // it. After the last page the text is cleared, and NAV_NEXT is returned for
        // NAV_NEXT_VALIDATE too.
        if (m_nState == POPUP_SHOWN)
        {
            if (!m_pszNext)
            {
                Clear();
                return NAV_NEXT;
            }
            LayoutPage(1);
        }
        else
        {
            ShowWholePage();
            m_nPrevLabel = -1;
        }
        return NAV_NONE;
    case NAV_CLOSE:
        PlayClickSound();
        Clear();
        return NAV_CLOSE;
    default:
        return iCommand;
    }
}

void CPopupText::RenderBackground(BYTE bScreenshot, BYTE bBlack, BYTE bBackground)
{
    CHiddenObjectsWorld* pWorld = World(m_pSharedInfos);
    CScreenshot* pScreenshot = pWorld->m_pScreenshot;
    CBackground* pBackground = pWorld->m_pBackground;
    if (bBackground)
    {
        // The screenshot is drawn only when the background has no picture of its own.
        if (bScreenshot && pScreenshot && pBackground && !pBackground->HasBackgroundPicture())
            pScreenshot->DrawWithAlpha(255);
        if (pBackground)
            pBackground->Render(0, 0, 0, 1);
    }
    else if (bBlack)
    {
        if (bScreenshot && pScreenshot)
            pScreenshot->DrawWithAlpha(255);
        if (pBackground)
            pBackground->RenderFade(255);
    }

    CSceneLabels* pLabels = pWorld->m_pLabels;
    if (!pLabels)
        return;
    // The labels follow the same progress as the text's state: the new one comes in with it and
    // the previous one goes out with its complement, so at 0.3 the old label is shown at 0.7.
    switch (m_nState)
    {
    case POPUP_SPEAKER_FADING_IN:
        if (m_nLabel >= 0)
            pLabels->ShowLabel(static_cast<DWORD>(m_nLabel), m_fProgress);
        break;
    case POPUP_TYPING:
    case POPUP_SHOWN:
        if (m_nLabel >= 0)
            pLabels->ShowLabel(static_cast<DWORD>(m_nLabel), 1.0f);
        break;
    case POPUP_SPEAKER_FADING_OUT:
        if (m_nPrevLabel >= 0)
            pLabels->ShowLabel(static_cast<DWORD>(m_nPrevLabel), 1.0f - m_fProgress);
        break;
    default:
        break;
    }
}

// The bubble appears alone while the speaker fades in, and the text is drawn over it only from the
// typing state on. While the old speaker fades out neither is drawn.
void CPopupText::RenderText()
{
    CBubbleText* pBubble = HasBubble(m_nLabel) ? World(m_pSharedInfos)->m_pBubbleText : nullptr;
    switch (m_nState)
    {
    case POPUP_SPEAKER_FADING_IN:
        if (pBubble)
            pBubble->RenderAlpha(static_cast<BYTE>(std::clamp(m_fProgress, 0.0f, 1.0f) * 255.0f));
        break;
    case POPUP_TYPING:
    case POPUP_SHOWN:
        if (pBubble)
            pBubble->RenderAlpha(255);
        if (m_pTextNode)
            m_pTextNode->Draw(0);
        break;
    default:
        break;
    }
}

void CPopupText::ReloadText(CStringsFile* pStrings)
{
    const WCHAR* pszText = kNoReload;
    // An index of -1 marks a text that has no entry to fetch again, so the notice is shown in its
    // place. The given table comes before the strings manager, as the same index means different
    // strings in the two.
    if (m_nStringIndex != -1)
    {
        if (pStrings)
            pszText = pStrings->Get(static_cast<DWORD>(m_nStringIndex));
        else if (const CStringsManager* pManager = World(m_pSharedInfos)->m_pStringsManager)
            pszText = pManager->GetString(m_nStringIndex);
    }
    SetText(m_nStringIndex, pszText);
    // SetText has put m_pszNext back to the start, so a reload returns to the first page.
    LayoutPage(1);
}
