// CMenuDialog: page layout, navigation buttons, sliders, the entry line and the menu data's first fields.
#include "frontend/MenuDialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioSound.h"
#include "engine/core/Fields.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/hud/NinePartFrame.h"

namespace
{
// Engine key indices read by the paged screens.
constexpr int KEY_SPACE = 20;
constexpr int KEY_ENTER = 26;
constexpr int KEY_BACKSPACE = 27;

// Wrapped texts never grow (breaks become line feeds), so a buffer of the item text's size holds them.
constexpr DWORD TEXT_UNITS = MENU_ENTRY_UNITS;

// Navigation ids in record order.
constexpr DWORD kNavIds[NAV_BUTTON_COUNT] = {NAV_CLOSE, NAV_NEXT_VALIDATE, NAV_NEXT, NAV_PREVIOUS};

// One textured quad centred on its origin: corners (-a, -b), (a, -b), (-a, b), (a, b).
void SetQuadPart(C3DObject* pMesh, DWORD dwPart)
{
    // Part n owns vertices and indices 4n to 4n + 3, so part 2 uses 8 to 11. The mesh must be
    // locked and created with four of each per part.
    pMesh->SetPart(dwPart, static_cast<int32_t>(4 * dwPart), 4, static_cast<int32_t>(4 * dwPart), 4, 2, 0, 1, -1);
    pMesh->FillIndexRange(4 * dwPart, 4);
}

// The terminator is not part of the set, so an empty set contains nothing. The set itself must not
// be null.
bool Contains(const WCHAR* pszSet, WCHAR c)
{
    for (const WCHAR* p = pszSet; *p; ++p)
        if (*p == c)
            return true;
    return false;
}
} // namespace

CMenuDialog::CMenuDialog(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Covers only the item strings; frames, meshes and containers are given back by Unload, which
// needs the engine.
CMenuDialog::~CMenuDialog()
{
    delete[] m_pItemStrings;
}

// Null while there are no shared infos or no world yet, so callers test the result before using
// it.
C3DEngine* CMenuDialog::Engine() const
{
    return m_pSharedInfos && m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
}

// The kind sits in the low four bits of the world's info flags; without a world the pack is
// assumed.
DWORD CMenuDialog::TextureSourceKind() const
{
    return World() ? World()->m_dwInfoFlags & 0x0F : RESOURCE_SOURCE_PACK;
}

// The cast is unchecked: the world behind the shared infos has to be a CManagedWorld. The font,
// strings and sound accessors all go through here.
CManagedWorld* CMenuDialog::World() const
{
    return m_pSharedInfos ? static_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
}

CQuarnelFont* CMenuDialog::Font() const
{
    return World() ? World()->m_pFont : nullptr;
}

CStringsManager* CMenuDialog::Strings() const
{
    return World() ? World()->m_pStringsManager : nullptr;
}

// Translates a control character such as the line break, space or cursor into the form the strings
// manager uses. Without a manager the character is used as it is.
WCHAR CMenuDialog::Symbol(WCHAR c) const
{
    const CStringsManager* pStrings = Strings();
    return pStrings ? pStrings->Symbol(c) : c;
}

bool CMenuDialog::IsIndexedMode() const
{
    return World() && World()->m_iFontType == STRINGS_MODE_INDEXED;
}

// Without a font the text is copied unwrapped, so the output is filled either way. The space is
// passed through Symbol so that the font looks for the same character the texts contain.
void CMenuDialog::Wrap(const WCHAR* pszText, WCHAR* pszOut, DWORD nCapacity, FLOAT fCharWidth, FLOAT fCharHeight,
                       WORD wWidth)
{
    CQuarnelFont* pFont = Font();
    const CStringsManager* pStrings = Strings();
    if (!pFont)
    {
        CopyString(pszOut, nCapacity, pszText);
        return;
    }
    pFont->WrapText(fCharWidth, fCharHeight, pszText, pszOut, nCapacity, wWidth, Symbol(u' '),
                    pStrings ? pStrings->m_awNoBreakBefore : nullptr, pStrings ? pStrings->m_awNoBreakAfter : nullptr);
}

HRESULT CMenuDialog::Load()
{
    C3DEngine* pEngine = Engine();
    if (!pEngine || !m_pSharedInfos->m_pGameParam)
        return RESULT_FAILED;
    // An existing mesh is kept and only its picture is loaded again. When a step fails, the mesh
    // stays in its member, where Unload finds it.
    if (!m_pSliderMesh)
    {
        m_pSliderMesh = pEngine->CreateObject(MENU_CREATE_FLAGS, MENU_RENDER_FLAGS);
        if (!m_pSliderMesh)
            return RESULT_FAILED;
        if (m_pSliderMesh->Create(1, 4, 4) < 0 || m_pSliderMesh->Lock() < 0)
            return RESULT_FAILED;
        // The half sizes are fixed into the vertices here, while ShowPage reads the same members
        // to space the steps. They must be set before Load and left alone afterwards.
        const float w = m_fSliderHalfWidth, h = m_fSliderHalfHeight;
        m_pSliderMesh->SetVertex(0, -w, -h, 0, MENU_WHITE_COLOR, 0, 0, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(1, w, -h, 0, MENU_WHITE_COLOR, 1, 0, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(2, -w, h, 0, MENU_WHITE_COLOR, 0, 1, 0, 0, 0, 0);
        m_pSliderMesh->SetVertex(3, w, h, 0, MENU_WHITE_COLOR, 1, 1, 0, 0, 0, 0);
        SetQuadPart(m_pSliderMesh, 0);
        if (m_pSliderMesh->Unlock(0) < 0)
            return RESULT_FAILED;
    }
    return AutoLoad3DObjectOneTextureFromParam(TextureSourceKind(), m_pSliderMesh, 1, 0x52, 0, 0, u"MENU_DIALOG",
                                               u"BUTTONS_SLIDER_TEXTURE_FILE_NAME", u"buttons.slider.png",
                                               m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

// Accepts any state, including a load that stopped halfway. The frames go even when there is no
// engine; meshes and containers can only be given back through one.
HRESULT CMenuDialog::Unload()
{
    C3DEngine* pEngine = Engine();
    for (CNinePartFrame** pp : {&m_pButtonFrame, &m_pTextFrame})
        if (*pp)
        {
            (*pp)->Release();
            delete *pp;
            *pp = nullptr;
        }
    if (pEngine)
    {
        // The button mesh's textures belong to the menus' slots: only the references are cleared.
        if (m_pButtonMesh)
        {
            for (DWORD i = 0; i < m_pButtonMesh->m_dwPartCount; ++i)
                m_pButtonMesh->SetPartTexture(nullptr, i, 0);
            pEngine->DestroyObject(m_pButtonMesh);
        }
        if (m_pSliderMesh)
            pEngine->DestroyObject(m_pSliderMesh);
        if (m_pPageContainer)
            pEngine->DestroyContainer(m_pPageContainer);
        // The page container let go of the navigation buttons it showed; these are the last references.
        if (m_pNavContainer)
            pEngine->DestroyContainer(m_pNavContainer);
    }
    m_pButtonMesh = nullptr;
    m_pSliderMesh = nullptr;
    m_pPageContainer = nullptr;
    m_pNavContainer = nullptr;
    // The entry line and the navigation nodes were pointers into the containers just destroyed, so
    // they must not outlive them.
    m_pEntryLine = nullptr;
    for (SNavButton& nav : m_navButtons)
        nav.pNode = nullptr;
    delete[] m_pItemStrings;
    m_pItemStrings = nullptr;
    return RESULT_OK;
}

// Clears the command first, so one set during a frame lasts only until the next update.
void CMenuDialog::Update()
{
    m_nCommand = -1;
    if (m_pPageContainer)
        m_pPageContainer->UpdateWorldMatrix();
}

void CMenuDialog::Render()
{
    if (m_pPageContainer)
        m_pPageContainer->Draw(0);
}

// Both values are read into locals and checked before the members change, so a short or bad stream
// leaves the dialog as it was.
HRESULT CMenuDialog::Read(CStream* pStream)
{
    FLOAT fBorder;
    WORD wSound;
    if (!pStream || !ReadF32(pStream, &fBorder) || !ReadU16(pStream, &wSound))
        return RESULT_FAILED;
    // A border that is no finite size would lay every frame out of the screen.
    if (!std::isfinite(fBorder) || fBorder < 0.0f)
        return RESULT_FAILED;
    m_fBorderSize = fBorder;
    m_wClickSound = wSound;
    return RESULT_OK;
}

WORD CMenuDialog::GetItemWidth(const SMenuItem*)
{
    const CManagedWorld* pWorld = World();
    // Subtracted as signed values, because a border wider than the screen would wrap around in a
    // WORD. A width of 1024 and a border of 100 give 924; a border of 1100 gives 0.
    const int32_t iWidth = static_cast<int32_t>(m_pSharedInfos->m_wVirtualWidth) -
                           static_cast<int32_t>(pWorld ? pWorld->m_wPopupTextBorder : 0);
    return static_cast<WORD>(iWidth < 0 ? 0 : iWidth);
}

// ShowPage multiplies this by the menu font's height to get the least height of a text block; an
// override reserves room for longer texts.
WORD CMenuDialog::GetItemMinLines(const SMenuItem*)
{
    return 1;
}

// Builds the mesh and the navigation buttons once each. A later call keeps the existing mesh, so
// its nQuads has no effect until Unload.
HRESULT CMenuDialog::CreateButtonMesh(DWORD nQuads)
{
    C3DEngine* pEngine = Engine();
    if (!pEngine || nQuads == 0)
        return RESULT_FAILED;
    if (!m_pButtonMesh)
    {
        m_pButtonMesh = pEngine->CreateObject(MENU_CREATE_FLAGS, MENU_RENDER_FLAGS);
        if (!m_pButtonMesh || m_pButtonMesh->Create(nQuads, 4 * nQuads, 4 * nQuads) < 0 || m_pButtonMesh->Lock() < 0)
            return RESULT_FAILED;
        for (DWORD i = 0; i < nQuads; ++i)
            SetQuadPart(m_pButtonMesh, i);
        if (m_pButtonMesh->Unlock(0) < 0)
            return RESULT_FAILED;
    }
    if (!m_pNavContainer)
    {
        m_pNavContainer = pEngine->CreateContainer(static_cast<DWORD>(-1), true);
        if (!m_pNavContainer)
            return RESULT_FAILED;
        for (DWORD i = 0; i < NAV_BUTTON_COUNT; ++i)
        {
            C3DObjectContainer* pNode = pEngine->CreateObjectContainer(kNavIds[i], true);
            if (!pNode)
                return RESULT_FAILED;
            SetNavButtonIcon(kNavIds[i], pNode);
            pNode->SetTranslation(&m_navButtons[i].vPosition);
            // The hit square reaches one and a half half-widths from the centre, so a half-width
            // of 20 reacts within 30 units on each side.
            const float r = 1.5f * m_fButtonHalfWidth;
            pNode->SetRect(r, r, r, r);
            m_pNavContainer->AddChild(pNode, true);
            // Index i refers to the same button here, in kNavIds and in the list of
            // ShowNavButtons; the three orders must change together.
            m_navButtons[i].pNode = pNode;
        }
        // The buttons stay hidden until ShowNavButtons is called.
        m_pNavContainer->SetVisible(false);
    }
    return RESULT_OK;
}

void CMenuDialog::SetTextCallback(PFCONTAINERDRAW pfCallback)
{
    m_pfTextCallback = pfCallback;
}

FLOAT CMenuDialog::GetBorderSize()
{
    return m_fBorderSize;
}

// Makes a sample text as wide as an entry can become, for layout. Each allowed character is
// measured alone and the first of equally wide ones wins. The output needs room for nCount + 1
// units. Without a font, or with no allowed characters, nothing is measured and the limit is
// ignored.
void CMenuDialog::FillWithWidestGlyph(WCHAR* pszOut, DWORD nCount, const WCHAR* pszAllowed, FLOAT fLimit)
{
    CQuarnelFont* pFont = Font();
    const CManagedWorld* pWorld = World();
    WCHAR cWidest = pszAllowed && *pszAllowed ? pszAllowed[0] : u' ';
    float fWidest = 0.0f;
    for (const WCHAR* p = pszAllowed; pFont && p && *p; ++p)
    {
        const WCHAR sz[2] = {*p, 0};
        vec3 size;
        pFont->MeasureText(&size, sz, pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight);
        if (size.x > fWidest)
        {
            fWidest = size.x;
            cWidest = *p;
        }
    }
    // Held in 32 bits and to the virtual width, so that no limit turns into a wrapped count.
    if (fLimit != 0.0f && fWidest > 0.0f && fLimit < static_cast<float>(nCount) * fWidest)
    {
        const float fFit = fLimit / fWidest;
        nCount = fFit <= 0.0f ? 0 : static_cast<DWORD>(std::min(fFit, static_cast<float>(nCount)));
    }
    for (DWORD i = 0; i < nCount; ++i)
        pszOut[i] = cWidest;
    pszOut[nCount] = 0;
}

// Works in two passes because all items of a kind share one frame mesh: the first finds the
// largest text, the frames are sized to it, and only then are the nodes built and placed.
HRESULT CMenuDialog::ShowPage(INT nPage)
{
    m_nCurrentPage = nPage;
    m_nCommand = -1;
    // The old entry node is destroyed with the previous page's children below, so the pointer is
    // dropped before anything can use it.
    m_pEntryLine = nullptr;
    // Without frames there is nothing to lay out; the page number is still taken over and the call
    // counts as a success.
    if (!m_pButtonFrame || !m_pTextFrame)
        return RESULT_OK;
    C3DEngine* pEngine = Engine();
    CQuarnelFont* pFont = Font();
    CManagedWorld* pWorld = World();
    if (!pEngine || !pFont)
        return RESULT_FAILED;
    const float fMenuW = pWorld->m_fMenuFontWidth, fMenuH = pWorld->m_fMenuFontHeight;
    const float sw = m_pSharedInfos->m_wVirtualWidth, sh = m_pSharedInfos->m_wVirtualHeight;
    const WCHAR cLineBreak = Symbol(u'|');

    DWORD nItems = 0;
    const SMenuItem* pItems = GetPageItems(&nItems);
    if (!pItems)
        nItems = 0;

    // Measuring pass: the widest and tallest button, and the same for every other item.
    float fTextW = FLT_MIN, fTextH = FLT_MIN, fButtonW = FLT_MIN, fButtonH = FLT_MIN, fSliderTextW = FLT_MIN;
    bool bSlider = false, bModeButton = false;
    for (DWORD i = 0; i < nItems; ++i)
    {
        const SMenuItem& it = pItems[i];
        WCHAR szText[TEXT_UNITS] = {};
        GetItemText(&it, szText, TEXT_UNITS, 1);
        // GetItemText can be overridden, so the last unit is ended here in case the text filled
        // the buffer.
        szText[TEXT_UNITS - 1] = 0;
        ReplaceChar(szText, cLineBreak, u'\n');
        vec3 size;
        if (it.kind == MENU_ITEM_TEXT_BLOCK)
        {
            WCHAR szWrapped[TEXT_UNITS];
            Wrap(szText, szWrapped, TEXT_UNITS, fMenuW, fMenuH, GetItemWidth(&it));
            pFont->MeasureText(&size, szWrapped, fMenuW, fMenuH);
            // A short text block still reserves its minimum number of lines.
            size.y = std::max(size.y, GetItemMinLines(&it) * fMenuH);
        }
        else
            pFont->MeasureText(&size, szText, fMenuW, fMenuH);
        if (it.kind == MENU_ITEM_BUTTON)
        {
            fButtonW = std::max(fButtonW, size.x);
            fButtonH = std::max(fButtonH, size.y);
        }
        else
        {
            fTextW = std::max(fTextW, size.x);
            fTextH = std::max(fTextH, size.y);
        }
        if (it.kind == MENU_ITEM_SLIDER)
        {
            bSlider = true;
            fSliderTextW = std::max(fSliderTextW, size.x);
        }
        if (it.kind == MENU_ITEM_MODE_BUTTON)
            bModeButton = true;
    }
    if (bSlider)
    {
        // The label is centred 22 half-widths left of the middle and the last step ends 25
        // half-widths plus half the label right of it. Together that spans the label's width plus
        // 47 half-widths.
        fTextW += 47.0f * m_fSliderHalfWidth; // room for the 11 steps
        fTextH = std::max(fMenuH, 3.0f * m_fSliderHalfHeight);
    }

    const float W = fMenuW * m_fWidthRatio, H = fMenuH * m_fHeightRatio;
    float fTextFrameW = fTextW + W, fButtonFrameW = fButtonW + W;
    // Mode buttons use the text frame. Giving both frames one width makes them line up with the
    // ordinary buttons on the page.
    if (bModeButton)
        fTextFrameW = fButtonFrameW = std::max(fTextW, fButtonW) + W;
    float rc[4];
    // The rectangle returned in rc is not needed; the layout below reads the size back from the
    // frame.
    m_pTextFrame->SetSize(rc, fTextFrameW, fTextH + H / 2, m_fBorderSize, MENU_WHITE_COLOR);
    m_pButtonFrame->SetSize(rc, fButtonFrameW, H, m_fBorderSize, MENU_WHITE_COLOR);

    // The page container is reused and only its children go. The navigation buttons attached to it
    // live on through their own container.
    if (m_pPageContainer)
        pEngine->DestroyContainerChildren(m_pPageContainer);
    else
        m_pPageContainer = pEngine->CreateContainer(static_cast<DWORD>(-1), true);
    if (!m_pPageContainer)
        return RESULT_FAILED;
    // The items hang under a group of their own, so that the whole column can be centred in one
    // move once its height is known.
    C3DContainer* pGroup = pEngine->CreateContainer(static_cast<DWORD>(-1), false);
    if (!pGroup)
        return RESULT_FAILED;
    m_pPageContainer->AddChild(pGroup, true);

    float y = 0.0f, fPrevFrameH = 0.0f;
    DWORD nColumn = 0;
    bool bFirstRow = true;
    for (DWORD i = 0; i < nItems; ++i)
    {
        const SMenuItem& it = pItems[i];
        CNinePartFrame* pFrame = it.kind == MENU_ITEM_BUTTON ? m_pButtonFrame : m_pTextFrame;
        const float half = pFrame->m_fWidth / 2, fFrameH = pFrame->m_fHeight;
        // The node carries the item's command, or its id when the command is -1. Picking reports
        // this number, and the step and icon ids are built from it.
        const DWORD dwNodeId = it.command == -1 ? it.id : static_cast<DWORD>(it.command);
        const bool bDisabled = it.state == MENU_ITEM_DISABLED;

        C3DObjectContainer* pNode = pEngine->CreateObjectContainer(dwNodeId, false);
        if (!pNode)
            return RESULT_FAILED;
        pNode->SetObject(pFrame->m_pMesh);
        // The rectangle is the area the pointer can hit; a disabled item gets none and so cannot
        // be picked.
        if (!bDisabled)
            pNode->SetRect(half, fFrameH / 2, half, fFrameH / 2);
        const vec3 vCentre{sw / 2, 0.0f, 0.0f};
        pNode->SetTranslation(&vCentre);
        pGroup->AddChild(pNode, true);

        // Icon anchors; the virtual screen's y grows downwards.
        const float y0 = (m_fSmallBorderRatioY - 1.0f) * fFrameH / 2;
        // The small icons sit inwards from the frame's side edges. With a half-width of 200, a
        // border of 32 and a ratio of 0.5 they are placed at -184 and 184. Vertically, a ratio of
        // 0 is the top edge and 1 the middle.
        const float fSmallX = m_fSmallBorderRatioX * m_fBorderSize - half;
        const struct
        {
            DWORD dwBit;
            vec3 vAnchor;
            float fHit;
        } icons[4] = {{MENU_ICON_LEFT, {-(half + 0.0488f * sw), 0, 0}, m_fButtonHalfWidth},
                      {MENU_ICON_RIGHT, {half + 0.0488f * sw, 0, 0}, m_fButtonHalfWidth},
                      {MENU_ICON_SMALL_LEFT, {fSmallX, y0, 0}, 2 * m_fSmallButtonHalfWidth},
                      {MENU_ICON_SMALL_RIGHT, {-fSmallX, y0, 0}, 2 * m_fSmallButtonHalfWidth}};

        if (it.shadow != 0)
        {
            vec3 vOffset{0, 0, 0};
            GetShadowOffset(&vOffset, it.shadow);
            // Shadows carry the id -1 and no rectangle, so they take no clicks. One that cannot be
            // created is left out, whereas a missing item node fails the page.
            if (C3DObjectContainer* pShadow = pEngine->CreateObjectContainer(static_cast<DWORD>(-1), false))
            {
                pShadow->SetObject(pFrame->m_pMesh);
                pShadow->m_dwColor = MENU_SHADOW_COLOR;
                pShadow->SetTranslation(&vOffset);
                pNode->AddChild(pShadow, true);
            }
            for (const auto& icon : icons)
            {
                if (!(it.flags & icon.dwBit))
                    continue;
                C3DObjectContainer* pCopy = pEngine->CreateObjectContainer(static_cast<DWORD>(-1), false);
                if (!pCopy)
                    continue;
                SetItemIcon(icon.dwBit, &it, pCopy);
                pCopy->m_dwColor = MENU_SHADOW_COLOR;
                const vec3 v{icon.vAnchor.x + vOffset.x, icon.vAnchor.y + vOffset.y, 0};
                pCopy->SetTranslation(&v);
                pNode->AddChild(pCopy, true);
            }
        }

        C3DCallbackContainer* pText = pEngine->CreateCallbackContainer(static_cast<DWORD>(-1), false);
        if (pText)
        {
            // The callback is read while the page is built, so SetTextCallback has to come before
            // ShowPage to affect it.
            pText->SetCallback(m_pfTextCallback);
            pText->SetUserData(m_pSharedInfos->m_pWorld);
            pText->SetScale(fMenuW, fMenuH);
            pText->SetValue(FONT_CENTER_X | FONT_CENTER_Y);
            WCHAR szText[TEXT_UNITS] = {};
            // A result that is not negative marks the item as the editable line, and its text
            // becomes the starting entry. If several items say so, the last one receives the
            // typing.
            const bool bEntry = GetItemText(&it, szText, TEXT_UNITS, 0) >= 0;
            szText[TEXT_UNITS - 1] = 0;
            if (bEntry)
            {
                CopyString(m_szEntry, MENU_ENTRY_UNITS, szText);
                m_pEntryLine = pText;
            }
            // Set before RefreshEntryLine, which takes a width other than 0 as the sign that the
            // entry has to be wrapped.
            if (it.kind == MENU_ITEM_TEXT_BLOCK)
                pText->SetValue2(GetItemWidth(&it));
            pNode->AddChild(pText, true);
            if (bEntry)
                RefreshEntryLine();
            else
            {
                ReplaceChar(szText, cLineBreak, u'\n');
                if (it.kind == MENU_ITEM_TEXT_BLOCK)
                {
                    WCHAR szWrapped[TEXT_UNITS];
                    Wrap(szText, szWrapped, TEXT_UNITS, pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight,
                         pText->GetValue2());
                    pText->SetText(szWrapped);
                }
                else
                    pText->SetText(szText);
            }
        }

        if (it.kind == MENU_ITEM_SLIDER)
        {
            const float fValue = GetSliderValue(&it);
            const float w = m_fSliderHalfWidth, h = m_fSliderHalfHeight;
            if (pText)
            {
                const vec3 v{-22.0f * w, 0, 0};
                pText->SetTranslation(&v);
            }
            for (DWORD j = 0; j <= 10; ++j)
            {
                // Step ids start at 1000 * id + 1000, so slider 7 owns 8000 to 8010 and slider 8
                // owns 9000 to 9010. LightSteps computes the same numbers to find them again.
                C3DObjectContainer* pStep = pEngine->CreateObjectContainer(1000 * dwNodeId + 1000 + j, false);
                if (!pStep)
                    continue;
                pStep->SetObject(m_pSliderMesh);
                pStep->SetPart(0);
                const float s = 0.25f + 0.75f * static_cast<float>(j) / 11.0f;
                // The steps are four half-widths apart and grow from a quarter of the height to
                // about 0.93 of it. Subtracting the scale from 0.85 puts every lower edge at 0.85
                // h, so they stand on one line.
                const vec3 v{6 * w + 4 * static_cast<float>(j) * w - 22 * w + fSliderTextW / 2, h * (0.85f - s), 0};
                pStep->SetTranslation(&v);
                pStep->Scale(1.0f, s, 1.0f);
                // A value of -1 leaves the whole slider dimmed. Otherwise step 0 is lit even at
                // zero, and a value of 0.25 lights steps 0 to 3.
                const bool bLit = fValue != -1.0f && (j == 0 || fValue > static_cast<float>(j - 1) * 0.1f);
                pStep->m_dwColor = bLit ? MENU_WHITE_COLOR : MENU_DIMMED_COLOR;
                pNode->AddChild(pStep, true);
            }
        }

        for (const auto& icon : icons)
        {
            if (!(it.flags & icon.dwBit))
                continue;
            // An icon takes clicks only when its own clickable bit is set and the item is enabled.
            // Its id is then the node's id plus the icon's bit, which tells it apart from a click
            // on the item itself.
            const bool bClickable = !bDisabled && (it.flags & (icon.dwBit << MENU_ICON_CLICKABLE_SHIFT));
            C3DObjectContainer* pIcon =
                pEngine->CreateObjectContainer(bClickable ? dwNodeId + icon.dwBit : static_cast<DWORD>(-1), false);
            if (!pIcon)
                continue;
            SetItemIcon(icon.dwBit, &it, pIcon);
            pIcon->SetTranslation(&icon.vAnchor);
            if (bClickable)
                pIcon->SetRect(icon.fHit, icon.fHit, icon.fHit, icon.fHit);
            if (it.flags & (icon.dwBit << MENU_ICON_DIMMED_SHIFT))
                pIcon->m_dwColor = MENU_DIMMED_COLOR;
            pNode->AddChild(pIcon, true);
        }

        // Only what is still white takes the state's grey: shadows and unlit steps keep theirs.
        if (it.state == MENU_ITEM_DIMMED)
            pNode->SetColor(MENU_DIMMED_COLOR, true, MENU_WHITE_COLOR);
        else if (bDisabled)
            pNode->SetColor(MENU_DISABLED_COLOR, true, MENU_WHITE_COLOR);

        const DWORD nColumns = it.columns == 0 ? 1 : it.columns;
        float x = 0.0f;
        // Two columns leave a gap of 0.15 half-widths between the frames and three leave 0.5: with
        // a half-width of 200 that is 30 and 100 units. Any other count keeps its items in the
        // middle.
        if (nColumns == 2)
            x = (nColumn == 0 ? -1.075f : 1.075f) * half;
        else if (nColumns == 3)
            x = (nColumn == 0 ? -2.5f : nColumn == 1 ? 0.0f : 2.5f) * half;
        // Only the first item of a row moves y on, by the spacing plus half of each neighbouring
        // frame. On a screen 800 high, with a spacing of 0.02 and frames of 60 and 40, the centres
        // are 66 apart.
        if (nColumn == 0)
        {
            if (!bFirstRow)
                y += sh * m_fSpacing + (fPrevFrameH + fFrameH) / 2;
            bFirstRow = false;
        }
        const vec3 vOffset{x, y + it.offsetY, 0};
        // Added to the screen-centre translation set earlier. The item's own offsetY moves just
        // this item, not the rows after it.
        pNode->Translate(&vOffset);
        fPrevFrameH = fFrameH;
        nColumn = (nColumn + 1) % nColumns;
        // A change of column count starts a new row even when the current one is not full.
        if (i + 1 < nItems && pItems[i + 1].columns != it.columns)
            nColumn = 0;
    }

    // At this point y is the distance from the first row's centre to the last one's. For a page
    // centre of 0.5, a height of 800 and y = 200 the group starts at 300, and its rows run from
    // 300 to 500.
    const vec3 vGroup{0, GetPageCentreY() * sh - y / 2, 0};
    pGroup->SetTranslation(&vGroup);
    // The buttons are attached to the page and not to the group, so the centring does not shift
    // them. The matrices are updated afterwards so that the new page has valid positions before
    // the next Update.
    AttachNavButtons(m_pPageContainer);
    m_pPageContainer->UpdateWorldMatrix();
    return RESULT_OK;
}

// 0 means the entry is shown as typed; an override returns the character to show in place of each
// letter.
WCHAR CMenuDialog::GetEntryMask()
{
    return 0;
}

// Shows a copy of the entry with a cursor behind it; m_szEntry keeps the plain text. The copy
// holds at most MENU_ENTRY_UNITS - 1 characters, so the cursor and the terminator fit into the one
// extra unit.
void CMenuDialog::RefreshEntryLine()
{
    if (!m_pEntryLine)
        return;
    const CManagedWorld* pWorld = World();
    WCHAR szShown[MENU_ENTRY_UNITS + 1];
    CopyString(szShown, MENU_ENTRY_UNITS, m_szEntry);
    const size_t n = GetWideStringLength(szShown);
    // The mask goes in before the cursor is added, so the cursor stays readable.
    if (const WCHAR wMask = GetEntryMask())
        std::fill(szShown, szShown + n, wMask);
    szShown[n] = Symbol(u'_');
    szShown[n + 1] = 0;
    if (const WORD wWidth = m_pEntryLine->GetValue2())
    {
        WCHAR szWrapped[MENU_ENTRY_UNITS + 1];
        Wrap(szShown, szWrapped, MENU_ENTRY_UNITS + 1, pWorld->m_fMenuFontWidth, pWorld->m_fMenuFontHeight, wWidth);
        m_pEntryLine->SetText(szWrapped);
    }
    else
        m_pEntryLine->SetText(szShown);
    m_pEntryLine->NotifyRoot();
}

// Stays silent without audio, for SOUND_NONE or for a sound that is not loaded. An index past the
// table falls back to entry 0.
void CMenuDialog::PlaySoundEntry(WORD wIndex)
{
    CManagedWorld* pWorld = World();
    CSoundsManager* pSounds = pWorld ? pWorld->m_pSoundsManager : nullptr;
    if (!pWorld || !pWorld->m_pAudioEngine || !pSounds || wIndex == SOUND_NONE || pSounds->m_wSoundCount == 0 ||
        !pSounds->m_pSoundEntries)
        return;
    if (wIndex >= pSounds->m_wSoundCount)
        wIndex = 0;
    SSoundEntry& e = pSounds->m_pSoundEntries[wIndex];
    if (!e.pSound || e.dwState == SOUND_STATE_NOT_LOADED)
        return;
    // The entry is marked as in use even when the volume is zero and nothing is played.
    e.dwState = SOUND_STATE_IN_USE;
    if (pSounds->m_fSoundsVolume > 0.0f)
        e.pSound->Play();
}

void CMenuDialog::PlayClickSound()
{
    PlaySoundEntry(m_wClickSound);
}

// Needs the sound number set by Read. Having no audio is no failure; if the sound cannot be added,
// the number becomes SOUND_NONE and later clicks are silent.
HRESULT CMenuDialog::LoadClickSound()
{
    CManagedWorld* pWorld = World();
    if (!pWorld || !pWorld->m_pAudioEngine || !pWorld->m_pSoundsManager || m_wClickSound == SOUND_NONE)
        return RESULT_OK;
    if (pWorld->m_pSoundsManager->AddSound(m_wClickSound, 0) < 0)
    {
        m_wClickSound = SOUND_NONE;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

void CMenuDialog::HideNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->SetVisible(false);
}

void CMenuDialog::ShowNavButtons(BYTE bPrevious, BYTE bNext, BYTE bClose)
{
    if (!m_pNavContainer)
        return;
    m_pNavContainer->m_bVisible = 1;
    // In the order of kNavIds. Next together with close shows the validating button in place of
    // the plain one, so the two are not visible at once.
    const bool abShown[NAV_BUTTON_COUNT] = {bClose != 0, bNext && bClose, bNext && !bClose, bPrevious != 0};
    for (DWORD i = 0; i < NAV_BUTTON_COUNT; ++i)
        if (m_navButtons[i].pNode)
            m_navButtons[i].pNode->SetVisible(abShown[i]);
}

void CMenuDialog::UpdateNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->UpdateWorldMatrix();
}

void CMenuDialog::RenderNavButtons()
{
    if (m_pNavContainer && m_pNavContainer->IsVisible())
        m_pNavContainer->Draw(0);
}

// A click counts only in the frame of the release, and only if press and release hit the same
// node. Dragging off an item therefore cancels it, and the root itself is no hit.
C3DContainer* CMenuDialog::PickReleased(SSharedInfos* p, C3DContainer* pRoot)
{
    if (!pRoot || !p->m_bMouseReleased[0])
        return nullptr;
    const vec2 vPress{p->m_fMousePressX, p->m_fMousePressY}, vNow{p->m_fMouseX, p->m_fMouseY};
    C3DContainer* pPressed = pRoot->HitTestChildren(&vPress);
    if (!pPressed || pPressed == pRoot || pPressed != pRoot->HitTestChildren(&vNow))
        return nullptr;
    return pPressed;
}

// The keys come before the mouse and do not depend on which buttons are visible. Space and enter
// give NAV_NEXT even while the validating button is shown; a click gives that button's own id.
INT CMenuDialog::PickNavButton()
{
    const SSharedInfos* p = m_pSharedInfos;
    if (p->m_bKeyPressed[KEY_BACKSPACE])
        return NAV_PREVIOUS;
    if (p->m_bKeyPressed[KEY_SPACE] || p->m_bKeyPressed[KEY_ENTER])
        return NAV_NEXT;
    if (C3DContainer* pNode = PickReleased(m_pSharedInfos, m_pNavContainer))
        return static_cast<INT>(pNode->GetId());
    return NAV_NONE;
}

// Step 0 is left as ShowPage coloured it. A count of 0 or less dims steps 1 to 10, and 10 or more
// lights them all.
void CMenuDialog::LightSteps(C3DContainer* pSlider, INT nLit)
{
    const DWORD dwBase = 1000 * pSlider->GetId() + 1000;
    for (INT j = 1; j <= 10; ++j)
        if (C3DContainer* pStep = pSlider->FindById(dwBase + static_cast<DWORD>(j)))
            pStep->m_dwColor = j <= nLit ? MENU_WHITE_COLOR : MENU_DIMMED_COLOR;
}

// Compares the pointer with world positions, so the page's matrices must be up to date. It
// recolours the steps and returns the new value for the caller to store.
FLOAT CMenuDialog::SetSliderFromPointer(C3DContainer* pSlider)
{
    if (!pSlider)
        return 0.0f;
    // The steps' horizontal extent, one slider half-width wider on each side.
    float fLeft = FLT_MAX, fRight = -FLT_MAX;
    for (void* v = pSlider->m_listChildren.GetFirst(); v; v = pSlider->m_listChildren.GetNext())
    {
        C3DContainer* pChild = static_cast<C3DContainer*>(static_cast<C3DTransform*>(v));
        if (pChild->GetKind() != CONTAINER_KIND_OBJECT)
            continue;
        fLeft = std::min(fLeft, pChild->m_vWorldPosition.x);
        fRight = std::max(fRight, pChild->m_vWorldPosition.x);
    }
    // The bounds are still crossed when no child matched; leaving here keeps the division below
    // from using them.
    if (fLeft > fRight)
        return 0.0f;
    // Two half-widths are half the distance between steps, so 11 steps fill 44 half-widths and
    // each gets a cell of 4 with itself in the middle. A pointer at the centre of step 3 gives
    // 3.5, floored to 3.
    fLeft -= 2 * m_fSliderHalfWidth;
    fRight += 2 * m_fSliderHalfWidth;
    const float fSteps = std::floor(11.0f * (m_pSharedInfos->m_fMouseX - fLeft) / (fRight - fLeft));
    // Limited before the conversion, so a pointer far outside cannot overflow the integer. Left of
    // the slider gives -1 and the value 0; right of it gives 11 and the value 1.
    const INT n = static_cast<INT>(std::max(-1.0f, std::min(11.0f, fSteps)));
    LightSteps(pSlider, n);
    return std::max(0.0f, std::min(1.0f, static_cast<float>(n) * 0.1f));
}

// The value is limited to 0 to 1 and returned even without a slider. Partial steps are dropped, so
// 0.55 lights five.
FLOAT CMenuDialog::SetSliderValue(C3DContainer* pSlider, FLOAT fValue)
{
    fValue = std::max(0.0f, std::min(1.0f, fValue));
    if (pSlider)
        LightSteps(pSlider, static_cast<INT>(std::floor(10.0f * fValue)));
    return fValue;
}

// Returns RESULT_OK only when a line feed or carriage return ends the entry. An accepted character
// or a deletion also returns RESULT_FAILED, so the caller must not read that as an error.
INT CMenuDialog::HandleTextInput(DWORD nMax, const WCHAR* pszAllowed)
{
    const WCHAR c = m_pSharedInfos->m_wLastChar;
    if (c == 0 || !m_pEntryLine || !pszAllowed)
        return RESULT_FAILED;
    size_t n = GetWideStringLength(m_szEntry);
    // Backspace and delete both remove the last character, as the cursor is always at the end.
    if (c == 8 || c == 127)
    {
        if (n == 0)
            return RESULT_FAILED;
        m_szEntry[n - 1] = 0;
    }
    else if (c == 10 || c == 13)
        return RESULT_OK;
    else
    {
        // Besides the caller's maximum, one unit of the buffer is kept for the terminator. The
        // typed character is checked against the allowed set before it is decoded, so the set
        // lists characters as typed.
        if (n >= nMax || n + 1 >= MENU_ENTRY_UNITS || !Contains(pszAllowed, c))
            return RESULT_FAILED;
        WCHAR sz[2] = {c, 0};
        // In indexed mode the entry stores the decoded form, the one the strings manager uses.
        if (IsIndexedMode() && Strings())
            Strings()->DecodeIndexed(sz);
        m_szEntry[n] = sz[0];
        m_szEntry[n + 1] = 0;
    }
    RefreshEntryLine();
    return RESULT_FAILED;
}
