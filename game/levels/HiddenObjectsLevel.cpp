// CHiddenObjectsLevel: the painted scene whose stages run through modes that fill the toolbar with objects to
// find, its fades, triggers, sparkles, hints, drawing and in-game tutorial pages.
#include "game/levels/HiddenObjectsLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/Format.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"

namespace
{
// Runs a stage as a state machine whose state is m_iMode: an object mode, the arrows or the quiz.
// EnterStage closes the old mode, sets the new one, restarts toolbar and sparkles, and has
// FillToolbar list the open objects of an object mode. UpdateTransition steps the fades and, once
// they rest and the toolbar is empty, calls EndMode, which asks the world for a level or stage or
// enters the next mode. The object flags and the toolbar's entries are the shared state: they
// decide what is listed, hinted, sparkling and counted by the clock. A found trigger leaves this
// path through FireTrigger.
constexpr FLOAT kPi = 3.14159265f;
// A double holds any 32-bit draw exactly; a float has 24 bits of precision and could round a draw
// near the top up to 2^32 itself.
constexpr double kTwoTo32 = 4294967296.0;
// Camera coordinates far past the scene's edges: the camera's clamp makes them the edge.
constexpr FLOAT kFarEdge = 65535.0f;
// Draws a mode's random subset makes before it takes the next group in order.
constexpr int kDrawTries = 64;
// The waiting sparkles are pulses of the pulse texture.
constexpr DWORD kPulseTexture = 2;
// StartSparkle adds the sparkle kind to this base, so kind 0 passes 16 and kind 3 passes 19 to
// StartPulse.
constexpr DWORD kSparklePartBase = 16;
constexpr DWORD kSparkleCurve = 3;
constexpr FLOAT kSparklePeriod = 2.0f;
// Modes entered in turn before the chain gives up (every chain ends in the arrow mode, which never fails).
constexpr int kModeChainLimit = 8;
// Colours of the developer overlay.
constexpr DWORD kDebugGrey = 0xFF808080, kDebugTrigger = 0xFFFF0000, kDebugDone = 0xFFFF9600, kDebugListed = 0xFF00FF00,
                kDebugClickable = 0xFFC8C800, kDebugOther = 0xFF0000FF;

// floor(r x n / 2^32) of a fresh draw.
DWORD DrawBelow(SSharedInfos* p, DWORD n)
{
    // Scaling keeps the result in 0 to n - 1: a draw of 2^31 with n = 5 gives 2.5, cut to 2. With
    // n = 0 the result is 0, which is no valid index, so callers draw only when there is something
    // to choose from.
    return DWORD(double(GetRandom(p)) * n / kTwoTo32);
}

// A stage or mode need not have each action, so a null one is skipped here and not at every call.
void ApplyAction(CStageAction* pAction, INT iArgument)
{
    if (pAction)
        pAction->Apply(iArgument);
}

bool IsFading(const SSceneObject& o)
{
    // The flag alone does not mean the fade is running. An object flagged as fading out counts
    // only while its alpha is above 0, and one fading in only while it is below 1.
    return ((o.dwFlags & OBJECT_FADING_OUT) && o.fAlpha > 0.0f) || ((o.dwFlags & OBJECT_FADING_IN) && o.fAlpha < 1.0f);
}
} // namespace

CHiddenObjectsLevel::CHiddenObjectsLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CLevel(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
    // The wobble runs from 1 down to 0, and 0 means at rest. EnterStage sets it to 1 and
    // UpdateFades counts it down.
    m_fWobble = 0.0f;
}

CHiddenObjectsLevel::~CHiddenObjectsLevel()
{
    // Release calls this too, so FreeHiddenParts has to bear a second call. The silhouette mesh is
    // not given back here but in Release, where the world's engine is at hand.
    FreeHiddenParts();
}

HRESULT CHiddenObjectsLevel::Init()
{
    if (CLevel::Init() < 0)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    C3DEngine* pEngine = pWorld ? pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return RESULT_FAILED;
    // Creates the mesh object without its data, which LoadFiles reads later. A mesh already there
    // is kept, so a repeated Init does not create a second one.
    if (!m_pSilhouetteMesh)
        m_pSilhouetteMesh = pEngine->CreateObject(SILHOUETTE_CREATE_FLAGS, SILHOUETTE_RENDER_FLAGS);
    return m_pSilhouetteMesh ? RESULT_OK : RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::Release()
{
    FreeHiddenParts();
    CHiddenObjectsWorld* pWorld = GetWorld();
    // The engine that created the mesh destroys it, before the base release. The pointer is then
    // cleared, so a second Release skips this and LoadFiles fails until Init has run again.
    if (m_pSilhouetteMesh && pWorld && pWorld->m_p3DEngine)
        pWorld->m_p3DEngine->DestroyObject(m_pSilhouetteMesh);
    m_pSilhouetteMesh = nullptr;
    return CLevel::Release();
}

HRESULT CHiddenObjectsLevel::LoadFiles()
{
    const SGameData* pData = GetGameData();
    if (CLevel::LoadFiles() < 0 || !pData || !m_pSilhouetteMesh)
        return RESULT_FAILED;
    // Builds the name from prefix and level index: prefix "abc" and index 7 give
    // "abc_level_7.sil.3dx". A name that does not fit, or a file that does not load, fails the
    // whole load.
    WCHAR szName[MAX_PATH];
    if (FormatString(szName, MAX_PATH, u"%s_level_%d.sil.3dx", pData->m_szRawPrefix, int(m_wIndex)) < 0 ||
        Load3DObject(m_pSilhouetteMesh, szName) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CHiddenObjectsLevel::UnloadFiles()
{
    CLevel::UnloadFiles();
    // The pointer is kept, since LoadFiles refuses to run without a mesh object; the files can so
    // be loaded again without another Init.
    if (m_pSilhouetteMesh)
        m_pSilhouetteMesh->Release();
    return RESULT_OK;
}

// Null stands for "not an object mode" or "no stage", and callers rely on it to skip mode texts,
// clocks and tooltip actions. The range test has to come before the array is indexed.
SModeBlock* CHiddenObjectsLevel::GetModeBlock(INT iMode)
{
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s || iMode < 0 || iMode >= INT(MODE_BLOCK_COUNT))
        return nullptr;
    return &s->modes[iMode];
}

bool CHiddenObjectsLevel::IsFlashlightMode()
{
    const SModeBlock* pBlock = GetModeBlock(m_iMode);
    return pBlock && pBlock->bFlashlight;
}

// Render uses this to draw the star and the sparkles before the flashlight, so that its darkness
// covers them too.
bool CHiddenObjectsLevel::IsDark()
{
    return IsFlashlightMode();
}

void CHiddenObjectsLevel::PlayLevelSound(WORD wSound)
{
    PlaySound(wSound, 1);
}

FLOAT CHiddenObjectsLevel::GetWobbleShift() const
{
    const SGameData* pData = GetGameData();
    const FLOAT fLook = pData ? pData->m_vLook.x : 0.0f;
    // As m_fWobble falls from 1 to 0, the sine's argument falls from 2 pi to 0, so the swing
    // starts and ends at zero: first to one side, then to the other. At 0.5 the inner term is 1 -
    // 0.707 = 0.293 and the sine about 0.96. The look is added on top, so the sum has to be
    // clamped back to -1 to 1.
    const FLOAT w = fLook + std::sin((1.0f - std::cos(m_fWobble * kPi / 2.0f)) * 2.0f * kPi);
    return std::clamp(w, -1.0f, 1.0f);
}

vec3 CHiddenObjectsLevel::GetObjectShift(const SSceneObject& object) const
{
    // While the wobble runs, only x moves and the vertical look is left out. The wobble shift
    // already contains the horizontal look, so x goes over into the normal parallax without a jump
    // for a look within -1 to 1.
    if (m_bWobbleEnabled && m_fWobble > 0.0f)
        return {GetWobbleShift() * object.fParallaxX, 0.0f, 0.0f};
    const SGameData* pData = GetGameData();
    if (!pData)
        return {0.0f, 0.0f, 0.0f};
    return {pData->m_vLook.x * object.fParallaxX, pData->m_vLook.y * object.fParallaxY, 0.0f};
}

vec3 CHiddenObjectsLevel::GetScreenCentre(const SSceneObject& object)
{
    const SGameData* pData = GetGameData();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    const vec3 vShift = GetObjectShift(object);
    // The parallax is added in scene coordinates, before the scene matrix, so it scales with the
    // zoom as the drawn object does. Without game data or maths the unshifted scene centre is
    // returned untransformed.
    const vec3 vScene = {object.vCentre.x + vShift.x, object.vCentre.y + vShift.y, object.vCentre.z};
    vec3 vScreen = vScene;
    if (pData && pMath)
        pMath->Vec3TransformCoord(&vScreen, &vScene, pData->m_matScene);
    return vScreen;
}

void CHiddenObjectsLevel::StartSparkle(SHiddenObjectsStage* pStage, DWORD dwObject, DWORD dwKind)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pWorld->m_pParticules || !pData)
        return;
    // The new handle overwrites whatever the slot held, so the slot must be empty beforehand;
    // CreateSparkles sees to that. The emitter starts at the object's plain sparkle point, and
    // Update adds the parallax.
    pStage->pSparkleEmitters[dwObject] =
        pWorld->m_pParticules->StartPulse(&m_pObjects[dwObject].vSparkle, kPulseTexture, dwKind + kSparklePartBase,
                                          kSparkleCurve, kSparklePeriod, 1, 0xFFFFFFFF, pData->m_matScene);
}

void CHiddenObjectsLevel::StopSparkle(SHiddenObjectsStage* pStage, DWORD dwObject)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    PARTICULE_HANDLE& hEmitter = pStage->pSparkleEmitters[dwObject];
    if (hEmitter != PARTICULE_NO_HANDLE && pWorld && pWorld->m_pParticules)
        pWorld->m_pParticules->RemoveEmitter(hEmitter);
    hEmitter = PARTICULE_NO_HANDLE;
    // The done mark is set even when no emitter was running. It keeps CreateSparkles from starting
    // this sparkle again until EnterStage clears the marks.
    pStage->pbSparkleDone[dwObject] = 1;
}

INT CHiddenObjectsLevel::Update()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld)
        return 0;
    if (pWorld->m_pBorders)
        pWorld->m_pBorders->Update();
    if (IsFlashlightMode() && pWorld->m_pFlashlight)
    {
        // The disc stays on a hinted object wherever the camera shows it, until the pointer takes it.
        if (m_iFlashlightObject >= 0 && DWORD(m_iFlashlightObject) < m_dwObjectCount)
        {
            const vec3 vAt = GetScreenCentre(m_pObjects[m_iFlashlightObject]);
            // The place is worked out again at each update, because camera and parallax can move
            // the object, and it is set before the flashlight's own Update so that this already
            // works with it.
            pWorld->m_pFlashlight->m_vDiscPos = {vAt.x, vAt.y, 0.0f};
        }
        pWorld->m_pFlashlight->Update();
    }
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s || !pWorld->m_pParticules)
        return 0;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        if (s->pSparkleEmitters[i] == PARTICULE_NO_HANDLE)
            continue;
        const SSceneObject& o = m_pObjects[i];
        const vec3 vShift = GetObjectShift(o);
        // The shift is added to the stored sparkle point and not to the emitter's last place, so
        // it cannot pile up from one update to the next.
        const vec3 vAt = {o.vSparkle.x + vShift.x, o.vSparkle.y + vShift.y, o.vSparkle.z};
        pWorld->m_pParticules->MoveEmitter(s->pSparkleEmitters[i], &vAt);
    }
    return 0;
}

void CHiddenObjectsLevel::RenderScene()
{
    const SGameData* pData = GetGameData();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!pData || !pMath || !m_pSceneMesh)
        return;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        // Effects, arrows and SO objects are not part of this pass. Overlay objects are left for
        // Render, which draws them later with the screen matrix.
        if (o.dwKind == OBJECT_KIND_EFFECT || o.dwKind == OBJECT_KIND_ARROW || o.dwKind == OBJECT_KIND_SO ||
            (o.dwFlags & OBJECT_OVERLAY))
            continue;
        FLOAT m[16];
        // Each object gets a fresh copy of the scene matrix, because the translation is written
        // into the matrix. With one shared copy the shifts of earlier objects would add up.
        std::memcpy(m, pData->m_matScene, sizeof(m));
        const vec3 vShift = GetObjectShift(o);
        pMath->MatrixTranslate(m, vShift.x, vShift.y, 0.0f);
        m_pSceneMesh->SetMatrix(m);
        DrawObjectPart(m_pSceneMesh, i, &o);
    }
}

// The order of drawing makes the layers: scene, borders, in the dark the star and sparkles, then
// the flashlight, then the overlay objects, and the developer shapes last. Moving a step across
// the flashlight changes whether the darkness covers it.
void CHiddenObjectsLevel::Render()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return;
    if (m_iMode == HIDDEN_MODE_ARROWS)
    {
        RenderScene();
        RenderOverlay();
    }
    else if ((m_iMode >= 0 && m_iMode < INT(MODE_BLOCK_COUNT)) || m_iMode == HIDDEN_MODE_QUIZ)
        RenderScene();
    if (pWorld->m_pBorders)
        pWorld->m_pBorders->Render();
    // In the dark the sparkles of the objects to find and the star are lit only by the torch, like the objects.
    if (IsDark())
    {
        RenderStar();
        if (pWorld->m_pParticules && !pWorld->IsDrawingStill())
            pWorld->m_pParticules->RenderKinds(PARTICULE_PULSE);
    }
    if (IsFlashlightMode() && pWorld->m_pFlashlight)
        pWorld->m_pFlashlight->Render();
    if (m_pSceneMesh)
    {
        // Overlay objects use the screen matrix, so camera and parallax do not move them. Coming
        // after the flashlight, they stay visible in the dark.
        m_pSceneMesh->SetMatrix(pData->m_matScreen);
        for (DWORD i = 0; i < m_dwObjectCount; ++i)
            if (m_pObjects[i].dwFlags & OBJECT_OVERLAY)
                DrawObjectPart(m_pSceneMesh, i, &m_pObjects[i]);
    }
    if (!pData->m_bDeveloperMode || !pData->m_bShowDebugShapes || !m_pCollisionMesh)
        return;

    // Developer overlay: every pick shape in the colour of its object's state.
    CToolbar* pToolbar = pWorld->m_pToolbar;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        const bool bClickable = o.dwFlags & OBJECT_CLICKABLE;
        DWORD dwColor = kDebugGrey;
        if (m_iMode == HIDDEN_MODE_ARROWS)
            dwColor = bClickable ? kDebugClickable : kDebugGrey;
        else if (INT(o.dwKind) == m_iMode)
        {
            // The first match wins, so a trigger keeps its colour even when it is done, and a done
            // or fading object shows as done though its key may still be listed for others.
            // Objects of another kind than the mode stay grey.
            if (o.dwFlags & OBJECT_TRIGGER)
                dwColor = kDebugTrigger;
            else if ((o.dwFlags & OBJECT_DONE) || IsFading(o))
                dwColor = kDebugDone;
            else if (pToolbar && pToolbar->FindObject(INT(o.dwKey)))
                dwColor = kDebugListed;
            else
                dwColor = bClickable ? kDebugClickable : kDebugOther;
        }
        // The shape needs the same matrix as its object: the screen's for an overlay, the scene's
        // for the others.
        m_pCollisionMesh->SetMatrix((o.dwFlags & OBJECT_OVERLAY) ? pData->m_matScreen : pData->m_matScene);
        m_pCollisionMesh->SetColor(dwColor);
        m_pCollisionMesh->DrawPart(i);
    }
    CQuarnelFont* pFont = pData->m_pMainFont;
    if (!pFont)
        return;
    if (pData->m_bShowLevelList)
        for (DWORD i = 0; i < m_dwObjectCount; ++i)
        {
            const SSceneObject& o = m_pObjects[i];
            WCHAR szText[16];
            // Arrows are labelled with their object index, other objects with their key, so
            // objects that share a toolbar entry show the same number.
            FormatString(szText, 16, u"%u", unsigned(o.dwKind == OBJECT_KIND_ARROW ? i : o.dwKey));
            const vec3 vAt = GetScreenCentre(o);
            vec3 vOut;
            pFont->DrawText(&vOut, szText, &vAt, FONT_CENTER_X | FONT_CENTER_Y, 0xFFFFFFFF, pWorld->m_fGameFontWidth,
                            pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
        }
    if (m_pStars && m_wCurrentStar < m_wStarCount && m_pSharedInfos->m_pMath)
    {
        vec3 vAt;
        m_pSharedInfos->m_pMath->Vec3TransformCoord(&vAt, &m_pStars[m_wCurrentStar].vPosition, pData->m_matScene);
        vec3 vOut;
        pFont->DrawText(&vOut, u".", &vAt, FONT_CENTER_X | FONT_CENTER_Y, kDebugTrigger, pWorld->m_fGameFontWidth,
                        pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
    }
}

HRESULT CHiddenObjectsLevel::OnPointerDown(FLOAT fX, FLOAT fY)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!IsFlashlightMode() || !pWorld || !pWorld->m_pFlashlight)
        return RESULT_FAILED;
    // Taking the pointer ends the following of a hinted object; otherwise the next Update would
    // pull the disc back to it.
    m_iFlashlightObject = -1;
    pWorld->m_pFlashlight->OnPointerDown(fX, fY);
    return RESULT_OK;
}

HRESULT CHiddenObjectsLevel::OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT fZ)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!IsFlashlightMode() || !pWorld || !pWorld->m_pFlashlight)
        return RESULT_FAILED;
    m_iFlashlightObject = -1;
    pWorld->m_pFlashlight->OnPointerMove(fX, fY, fZ);
    return RESULT_OK;
}

HRESULT CHiddenObjectsLevel::OnPointerUp(FLOAT fX, FLOAT fY)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!IsFlashlightMode() || !pWorld || !pWorld->m_pFlashlight)
        return RESULT_FAILED;
    // Unlike down and drag, the release leaves m_iFlashlightObject as it is, so a disc that is
    // following a hinted object goes on doing so.
    pWorld->m_pFlashlight->OnPointerUp(fX, fY);
    return RESULT_OK;
}

bool CHiddenObjectsLevel::IsQuizStage()
{
    return m_iMode == HIDDEN_MODE_QUIZ;
}

FLOAT CHiddenObjectsLevel::GetZoomRatio()
{
    const SHiddenObjectsStage* pStage = GetHiddenStage();
    return pStage ? pStage->fZoomRatio : 0.0f;
}

// The toolbar lists nothing: no hint can point anywhere.
static bool ToolbarShowsNothing(CHiddenObjectsWorld* pWorld)
{
    return !pWorld || !pWorld->m_pToolbar || pWorld->m_pToolbar->m_dwEntryCount == 0;
}

bool CHiddenObjectsLevel::IsHintRechargePaused()
{
    return IsHudHidden() || ToolbarShowsNothing(GetWorld());
}

bool CHiddenObjectsLevel::IsHintDisabled()
{
    // The arrows mode switches the hint off but does not by itself pause the recharge; in the
    // other conditions the two tests agree.
    return IsHudHidden() || m_iMode == HIDDEN_MODE_ARROWS || ToolbarShowsNothing(GetWorld());
}

void CHiddenObjectsLevel::PlayStageSounds()
{
    CLevel::PlayStageSounds();
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SHiddenObjectsStage* s = GetHiddenStage();
    if (!pData || pData->m_iMode == GAME_MODE_BONUS || !pWorld || !pWorld->m_pSoundsManager || !s)
        return;
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    // Gathers the sounds the stage may need from its found, group, quiz and ghost slots. Unused
    // slots hold SOUND_NONE and are passed over below. Duplicates stay in, so one sound can be
    // handed to the manager more than once.
    std::vector<WORD> sounds(s->wFoundSounds, s->wFoundSounds + MODE_BLOCK_COUNT);
    sounds.insert(sounds.end(), s->wGroupSounds, s->wGroupSounds + MODE_BLOCK_COUNT);
    for (const SQuizAnswer& a : s->quiz.answers)
    {
        sounds.push_back(a.first.wSound);
        sounds.push_back(a.second.wSound);
    }
    sounds.push_back(s->wGhostSound);
    for (WORD wSound : sounds)
        if (wSound != SOUND_NONE)
            pSounds->AddSound(wSound, 0);
}

// A mode's end text when the mode is an object mode and the stage did not end some other way.
static void QueueModeEnd(CHiddenObjectsLevel* pLevel, SHiddenObjectsStage* s)
{
    // Reads the level's current mode, so it has to run before EnterStage changes m_iMode.
    // FireTrigger sets m_bStageCompleted, which keeps this text from following the trigger's own.
    if (pLevel->m_iMode >= 0 && pLevel->m_iMode < INT(MODE_BLOCK_COUNT) && !pLevel->m_bStageCompleted)
        pLevel->QueueText(&s->modes[pLevel->m_iMode].endText);
}

// The reason is either STAGE_ENTER_NEW, which takes the stage's initial mode, or the number of the
// mode to enter. A failure after m_iMode is set leaves the level in the refused mode, and
// EnterModeChain goes on from there.
HRESULT CHiddenObjectsLevel::EnterStage(DWORD dwReason)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return RESULT_FAILED;
    CToolbar* pToolbar = pWorld->m_pToolbar;
    // SetLayout fails when the layout is already the current one, so the camera is reset only when
    // the layout really changes. FillToolbar may switch to layout 1 afterwards.
    if (pToolbar && pToolbar->SetLayout(0) >= 0)
        pWorld->ResetCamera();
    SHiddenObjectsStage* s = GetHiddenStage();
    // The entry text is queued by the base entry below; a fresh one replaces the end text of the mode left.
    const bool bFreshEntryText = s && !s->entryText.bDone && s->entryText.iStringIndex != -1;
    if (CLevel::EnterStage(dwReason) < 0)
        return RESULT_FAILED;
    m_iPendingTrigger = -1;
    // 1 is the normal start for a found trigger: it is visible, so UpdateTransition first waits
    // for it to vanish.
    m_bTriggerWasVisible = 1;
    m_pActiveUseZone = nullptr;
    m_iUsingObject = -1;
    if (!s)
        return RESULT_OK;
    // Clearing the marks lets CreateSparkles below start the sparkles again, including those
    // stopped in the mode just left.
    if (m_dwObjectCount)
        std::memset(s->pbSparkleDone, 0, m_dwObjectCount);

    if (dwReason == STAGE_ENTER_NEW)
    {
        // m_iMode still names the old mode here. Its end text is queued only when the new stage
        // brings no entry text of its own.
        if (!bFreshEntryText)
            QueueModeEnd(this, s);
        ApplyAction(s->pTriggerAction, ACTION_NO_LEVEL);
        ApplyAction(s->pOverlayAction, ACTION_NO_LEVEL);
        m_iMode = INT(s->dwInitialMode);
    }
    else
    {
        const INT iMode = INT(dwReason);
        // Only object modes have a block, so the range is tested before indexing. The flashlight
        // is reset only on the way into a flashlight mode, and a hinted object from before must
        // not catch the disc again.
        if (iMode < INT(MODE_BLOCK_COUNT) && s->modes[iMode].bFlashlight && pWorld->m_pFlashlight)
        {
            m_iFlashlightObject = -1;
            pWorld->m_pFlashlight->Reset();
        }
        QueueModeEnd(this, s);
        // The old mode's tooltip actions have to run before m_iMode changes, since the block is
        // looked up by it.
        if (SModeBlock* pOld = GetModeBlock(m_iMode))
        {
            ApplyAction(pOld->pHideTooltips, ACTION_NO_LEVEL);
            ApplyAction(pOld->pShowTooltips, ACTION_NO_LEVEL);
        }
        m_iMode = iMode;
    }

    SModeBlock* pBlock = GetModeBlock(m_iMode);
    // pData->m_iMode is the kind of game and m_iMode the mode within the stage. The clock starts
    // after m_iMode is set, because StartStageClock counts the objects left in the new mode.
    if (pBlock && pData->m_iMode == GAME_MODE_TIMED)
        StartStageClock(pBlock->dwSeconds);
    if (pBlock)
    {
        pWorld->SetObjectiveText(&pBlock->waitingText);
        QueueText(&pBlock->entryText);
    }
    if (pToolbar)
    {
        // The toolbar is emptied in every mode, so nothing of the old one stays listed. The limit
        // set here is the stage's, and FillToolbar may cut it to 1.
        pToolbar->Clear();
        pToolbar->m_dwShownLimit = s->dwListLength;
        pToolbar->m_fStageSpeed = s->fStageFactor;
    }
    CreateSparkles();
    // Cleared only now, because QueueModeEnd above still needed to know whether a trigger had
    // ended the mode.
    m_bStageCompleted = 0;
    for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
        if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
            if (pTooltip->m_dwType == ELEMENT_TYPE_TOOLTIP_USE_ZONE)
                pTooltip->Close();

    if (m_iMode == HIDDEN_MODE_QUIZ)
    {
        // A quiz without a question refuses entry, with m_iMode already at the quiz. The caller
        // can then ask GetNextMode, which answers with the arrows.
        if (s->quiz.iQuestion == -1)
            return RESULT_FAILED;
        pWorld->AnimateCameraToTopLeft();
        StartQuiz();
    }
    else if (m_iMode == HIDDEN_MODE_ARROWS)
    {
        // The camera glides only when the arrows follow another mode; a stage that starts in the
        // arrows keeps its view.
        if (dwReason != STAGE_ENTER_NEW)
            pWorld->AnimateCameraToBottomLeft();
    }
    else
    {
        // The wobble starts only on a new stage entry into an object mode. The done mark is set at
        // the first object mode in any case, so an entry by mode number also uses up the chance.
        m_fWobble = m_bWobbleEnabled && !m_bWobbleDone && dwReason == STAGE_ENTER_NEW ? 1.0f : 0.0f;
        m_bWobbleDone = 1;
        FillToolbar(s);
    }
    return RESULT_OK;
}

// Collects the open objects of the mode, groups them by key, may thin and shuffle the groups, and
// then adds them to the toolbar. If nothing is open the toolbar stays empty, and UpdateTransition
// takes that as the end of the mode.
void CHiddenObjectsLevel::FillToolbar(SHiddenObjectsStage* s)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    CToolbar* pToolbar = pWorld ? pWorld->m_pToolbar : nullptr;
    if (!pToolbar || !pData)
        return;
    const SModeBlock* pBlock = GetModeBlock(m_iMode);
    // Open means clickable, not yet found and not a trigger. Triggers are found without being
    // listed.
    auto open = [this](DWORD i)
    {
        const DWORD f = m_pObjects[i].dwFlags;
        return (f & OBJECT_CLICKABLE) && !(f & (OBJECT_DONE | OBJECT_TRIGGER));
    };
    std::vector<DWORD> candidates;
    if (pBlock && pBlock->wObjectCount)
    {
        // A mode with its own object list takes just those objects, whatever their kind, and shows
        // them as pictures in layout 1. The index test drops entries beyond the level's objects.
        for (WORD k = 0; k < pBlock->wObjectCount; ++k)
            if (pBlock->pdwObjects[k] < m_dwObjectCount && open(pBlock->pdwObjects[k]))
                candidates.push_back(pBlock->pdwObjects[k]);
        if (candidates.empty())
            return;
        if (pToolbar->SetLayout(1) >= 0)
            pWorld->ResetCamera();
    }
    else
    {
        for (DWORD n = 0; n < m_dwObjectCount; ++n)
        {
            // Without an order table the objects are taken by index. The order matters, because
            // the groups, and so the toolbar entries, keep the order in which their keys first
            // appear.
            const DWORD i = m_pwObjectOrder ? m_pwObjectOrder[n] : n;
            if (i < m_dwObjectCount && open(i) && INT(m_pObjects[i].dwKind) == m_iMode && !s->pLinked[i].bNotCounted)
                candidates.push_back(i);
        }
        if (candidates.empty())
            return;
    }

    struct SGroup
    {
        DWORD dwKey, dwCount, dwFirst;
    };
    std::vector<SGroup> groups;
    for (DWORD i : candidates)
    {
        // Objects with the same key share one group, and the first one met supplies its picture.
        // Keys 7, 9, 7 give two groups: key 7 with count 2, then key 9 with count 1.
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const SGroup& g) { return g.dwKey == m_pObjects[i].dwKey; });
        if (it == groups.end())
            groups.push_back({m_pObjects[i].dwKey, 1, i});
        else
            ++it->dwCount;
    }

    if (pBlock && pBlock->bRandomSubset)
    {
        const DWORD dwGroups = DWORD(groups.size());
        // With 10 groups and a subset size of 6, the loop below strikes out 4. Developer mode
        // keeps them all but still shuffles them.
        const DWORD dwKeep = pData->m_bDeveloperMode ? dwGroups : std::min(s->dwSubsetSize, dwGroups);
        std::vector<bool> removed(dwGroups, false);
        for (DWORD dwLeft = dwGroups; dwLeft > dwKeep; --dwLeft)
        {
            DWORD j = DrawBelow(m_pSharedInfos, dwGroups);
            for (int n = 1; n < kDrawTries && removed[j]; ++n)
                j = DrawBelow(m_pSharedInfos, dwGroups);
            // This walk ends, because dwLeft is at least 1 inside the loop and so at least one
            // group is still not removed.
            while (removed[j])
                j = (j + 1) % dwGroups;
            removed[j] = true;
        }
        // Each kept group takes a random free slot: the drawn one, else the next free one after it.
        std::vector<INT> slots(dwKeep, -1);
        for (DWORD g = 0; g < dwGroups; ++g)
        {
            if (removed[g])
                continue;
            // There are as many slots as kept groups, so a free one is always found. With 3 slots
            // and slot 2 drawn but taken, the next tried is (2 + 1) % 3 = 0. If nothing is kept,
            // no draw is made.
            DWORD k = DrawBelow(m_pSharedInfos, dwKeep);
            while (slots[k] != -1)
                k = (k + 1) % dwKeep;
            slots[k] = INT(g);
        }
        std::vector<SGroup> kept;
        // Every slot is filled by now, so no -1 is used as an index.
        for (INT g : slots)
            kept.push_back(groups[g]);
        groups.swap(kept);
    }

    // With the object list hidden the entries are added without their animation.
    const BYTE bAnimate = IsObjectListHidden() ? 0 : 1;
    for (const SGroup& g : groups)
    {
        // Picture sizes and the silhouette part come from the group's first object; a level
        // without records passes zero sizes.
        const SToolbarRecord r = m_pToolbarRecords ? m_pToolbarRecords[g.dwFirst] : SToolbarRecord{0.0f, 0.0f};
        // The toolbar gets one call per object, so a key with three objects is added three times.
        for (DWORD n = 0; n < g.dwCount; ++n)
            pToolbar->AddObject(INT(g.dwKey), m_wIndex, WORD(g.dwFirst), r.fImageWidth, r.fImageHeight, bAnimate);
    }
    // One entry at a time, centred, when one group or a list of one is asked for.
    const bool bSingle = groups.size() == 1 || s->dwListLength == 1;
    if (bSingle)
        pToolbar->m_dwShownLimit = 1;
    pToolbar->m_bCentred = bSingle ? 1 : 0;
    pToolbar->m_bAnimateLast = bAnimate;
}

INT CHiddenObjectsLevel::UpdateFades()
{
    const SGameData* pData = GetGameData();
    const FLOAT fStep = FLOAT(m_pSharedInfos->m_dTimeFactor * (pData ? pData->m_fObjectsFadeOutSpeed : 0.0f));
    bool bFaded = false;
    // StepObjectFade stands on the left of the "or" on purpose: turned round, the first fading
    // object would stop the others from being stepped in that update.
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if (m_pObjects[i].dwKind != OBJECT_KIND_ARROW && m_pObjects[i].dwKind != OBJECT_KIND_SO)
            bFaded = StepObjectFade(&m_pObjects[i], fStep) || bFaded;
    // At 0.025 per frame unit a full wobble lasts 40 frame units.
    if (m_bWobbleEnabled && m_fWobble > 0.0f)
        m_fWobble = std::max(0.0f, FLOAT(m_fWobble - 0.025 * m_pSharedInfos->m_dTimeFactor));
    // 3 tells UpdateTransition that something is still fading, which holds back the mode's end and
    // a pending trigger. With the list hidden, fades hold nothing back.
    return bFaded && !IsObjectListHidden() ? 3 : 0;
}

INT CHiddenObjectsLevel::UpdateTransition()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld)
        return 0;
    INT iResult = 0;
    if ((m_iMode >= 0 && m_iMode < INT(MODE_BLOCK_COUNT)) || m_iMode == HIDDEN_MODE_ARROWS)
        iResult = UpdateFades();
    else if (m_iMode == HIDDEN_MODE_QUIZ)
    {
        // The quiz transition takes 10 frame units from 0 to 1. The fades run along, but their
        // result is dropped, so they do not hold anything up here.
        m_fTransition = std::min(1.0f, FLOAT(m_fTransition + 0.1 * m_pSharedInfos->m_dTimeFactor));
        UpdateFades();
    }

    const bool bSwitching = pWorld->m_iRequestedLevel != -1 || pWorld->m_iTooltipBusy != 0;
    const bool bListEmpty = !pWorld->m_pToolbar || pWorld->m_pToolbar->m_dwEntryCount == 0;
    // An empty toolbar ends an object mode only when no level change or tooltip is under way, the
    // fades are over and time has not run out. The last found object can thus fade away before the
    // mode changes.
    if (!bSwitching && iResult == 0 && m_iMode >= 0 && m_iMode < INT(MODE_BLOCK_COUNT) && bListEmpty && !m_bTimeOver)
    {
        // EndMode may enter another mode at once, so the old one is remembered for the collection
        // test below.
        const INT iWas = m_iMode;
        const SModeBlock* pBlock = GetModeBlock(m_iMode);
        EndMode(0, pBlock ? pBlock->iNextStage : -1, pBlock ? pBlock->iNextLevel : -1);
        if (iWas == INT(OBJECT_KIND_COLLECTION))
            for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
                if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
                    if (!pTooltip->m_bCompleted)
                        pTooltip->CheckCompletion();
    }
    if (iResult != 3)
        m_bRestoreResult = 0;

    if (m_iPendingTrigger < 0 || iResult == 3 || DWORD(m_iPendingTrigger) >= m_dwObjectCount)
        return iResult;
    // A found trigger fades out, fades back in, and only then fires.
    SSceneObject& o = m_pObjects[m_iPendingTrigger];
    const bool bVisible = o.dwFlags & OBJECT_VISIBLE;
    // The flag holds the trigger's starting state. Starting at 1, the trigger vanishes, is toggled
    // here to fade back in, and fires once visible again. Starting at 0 the steps are mirrored: it
    // appears, is toggled by the next test, and fires once hidden.
    if (m_bTriggerWasVisible && !bVisible)
    {
        ToggleObjectFade(&o);
        return iResult;
    }
    if (!m_bTriggerWasVisible && bVisible)
    {
        ToggleObjectFade(&o);
        return iResult;
    }
    // The trigger can be clicked again after firing, which a restarted mode needs.
    o.dwFlags = (o.dwFlags | OBJECT_CLICKABLE) & ~OBJECT_DONE;
    const DWORD dwTrigger = DWORD(m_iPendingTrigger);
    // Cleared before firing, because FireTrigger may only request a level or stage; the trigger
    // would otherwise fire again at the next update. The local copy keeps its index.
    m_iPendingTrigger = -1;
    FireTrigger(dwTrigger);
    return iResult;
}

DWORD CHiddenObjectsLevel::GetNextMode()
{
    if (m_iMode == HIDDEN_MODE_QUIZ)
        return HIDDEN_MODE_ARROWS;
    if (const SModeBlock* pBlock = GetModeBlock(m_iMode))
        return pBlock->dwNextMode;
    // A mode without a block, such as the arrows, follows itself.
    return DWORD(m_iMode);
}

void CHiddenObjectsLevel::EnterModeChain(DWORD dwMode)
{
    // On failure the next mode is worked out from m_iMode, which the failed entry may already have
    // moved on. A quiz without a question, for example, leads to the arrows on the second pass.
    for (int n = 0; n < kModeChainLimit && EnterStage(dwMode) < 0; ++n)
        dwMode = GetNextMode();
}

// The next level of a stage, an arrow or an answer: the level count ends the game.
static void GoToLevel(CHiddenObjectsLevel* pLevel, CHiddenObjectsWorld* pWorld, INT iLevel)
{
    // Levels count from 0, so with 12 levels the target 12 is one past the last and completes the
    // game.
    if (DWORD(iLevel) == pWorld->m_dwLevelCount)
        pLevel->CompleteGame();
    else
        pWorld->RequestLevel(iLevel);
}

// A set bDone starts the stage anew and ignores the targets. Otherwise a next level goes before a
// next stage, -1 meaning none, and with neither the stage moves to its next mode.
HRESULT CHiddenObjectsLevel::EndMode(BYTE bDone, INT iNextStage, INT iNextLevel)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return RESULT_FAILED;
    if (bDone)
    {
        // A stage that starts in a mode it cannot enter (a quiz without a question) goes on to the next.
        if (EnterStage(STAGE_ENTER_NEW) < 0)
            EnterModeChain(GetNextMode());
        return RESULT_OK;
    }
    SHiddenObjectsStage* s = GetHiddenStage();
    if (iNextLevel != -1)
    {
        // Leaving by this route sounds like leaving by the arrow to the same level; only the first
        // matching arrow is played.
        for (DWORD k = 0; s && s->pwArrowSounds && k < m_dwArrowCount; ++k)
            if (m_pArrows[k].dwTargetLevel == DWORD(iNextLevel))
            {
                PlayLevelSound(s->pwArrowSounds[k]);
                break;
            }
        SModeBlock* pBlock = GetModeBlock(m_iMode);
        // This way out does not enter another mode here, so the end text that EnterStage would
        // queue is queued directly.
        if (pBlock && !m_bStageCompleted)
            QueueText(&pBlock->endText);
        if (pBlock && pData->m_iMode == GAME_MODE_TIMED)
            StartStageClock(pBlock->dwSeconds);
        GoToLevel(this, pWorld, iNextLevel);
        return RESULT_OK;
    }
    if (iNextStage != -1)
    {
        pWorld->RequestStage(iNextStage);
        return RESULT_OK;
    }
    EnterModeChain(GetNextMode());
    return RESULT_OK;
}

void CHiddenObjectsLevel::FireTrigger(DWORD dwObject)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!pWorld || !s)
        return;
    QueueText(&s->triggerText);
    // Has to be set before a mode is entered below, so that QueueModeEnd does not add the mode's
    // end text after the trigger text. EnterStage clears it again.
    m_bStageCompleted = 1;
    if (s->iTriggerNextLevel != -1)
        GoToLevel(this, pWorld, s->iTriggerNextLevel);
    else if (s->iTriggerNextStage != -1)
        pWorld->RequestStage(s->iTriggerNextStage);
    else if (s->dwTriggerNextMode == TRIGGER_RESTART_MODE)
    {
        // The found objects are restored before the mode is entered again, because FillToolbar
        // lists only objects not marked done. The result is kept until the fades have ended.
        m_bRestoreResult = RestoreFoundObjects(DWORD(m_iMode), INT(dwObject)) ? 1 : 0;
        EnterStage(DWORD(m_iMode));
    }
    else
        EnterModeChain(s->dwTriggerNextMode);
}

void CHiddenObjectsLevel::StartStageClock(DWORD dwSeconds)
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || pData->m_iMode != GAME_MODE_TIMED)
        return;
    // The base sets the clock first. Its time stands in the quiz and the arrows, and when no
    // object is left to find.
    CLevel::StartStageClock(dwSeconds);
    if (m_iMode < 0 || m_iMode >= INT(MODE_BLOCK_COUNT) || !pWorld || !pWorld->m_pClock)
        return;
    DWORD dwLeft = 0;
    // Counts all open objects of the mode's kind, not just those that a random subset put on the
    // toolbar.
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (INT(o.dwKind) == m_iMode && (o.dwFlags & OBJECT_CLICKABLE) && !(o.dwFlags & (OBJECT_DONE | OBJECT_TRIGGER)))
            ++dwLeft;
    }
    if (dwLeft == 0)
        return;
    // Each object left adds its mode's seconds: 60 seconds and 5 objects at 10 give 110. The
    // 64-bit sum cannot wrap, and the clamp brings it back into what the clock takes.
    const int64_t nSeconds = int64_t(dwSeconds) + int64_t(dwLeft) * pData->m_iSecondsPerObject[m_iMode];
    pWorld->m_pClock->Start(DWORD(std::clamp<int64_t>(nSeconds, 0, 0xFFFFFFFF)));
}

void CHiddenObjectsLevel::OnTimeOut()
{
    CLevel::OnTimeOut();
    if (SHiddenObjectsStage* s = GetHiddenStage())
    {
        QueueText(&s->timeOutText);
        PlayLevelSound(s->wTimeOutSound);
    }
}

INT CHiddenObjectsLevel::OnLeave()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (m_iMode == HIDDEN_MODE_QUIZ || !s || !pWorld)
        return 0;
    // A completed stage has already queued its own closing text, so the leave text is dropped; the
    // waiting text is set either way. The quiz returns above without either.
    if (!m_bStageCompleted)
        QueueText(&s->leaveText);
    pWorld->SetObjectiveText(&s->leaveWaitingText);
    return 0;
}

void CHiddenObjectsLevel::ResetStage()
{
    CLevel::ResetStage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s || !pWorld)
        return;
    // An answer index of QUIZ_ANSWERS or more means none was chosen, and the test also guards the
    // array.
    if (m_iMode == HIDDEN_MODE_QUIZ && m_byQuizAnswer < QUIZ_ANSWERS)
    {
        const SQuizAnswer& a = s->quiz.answers[m_byQuizAnswer];
        // The answer's first reaction names the level if it has its own, else the second does. The
        // arrow leading to that level lends its sound, as in EndMode.
        const INT iLevel = a.bOwnReaction ? a.first.iNextLevel : a.second.iNextLevel;
        for (DWORD k = 0; s->pwArrowSounds && k < m_dwArrowCount; ++k)
            if (INT(m_pArrows[k].dwTargetLevel) == iLevel)
            {
                PlayLevelSound(s->pwArrowSounds[k]);
                break;
            }
    }
    if (CSoundsManager* pSounds = pWorld->m_pSoundsManager)
        for (DWORD k = 0; k < MODE_BLOCK_COUNT; ++k)
            for (WORD wSound : {s->wFoundSounds[k], s->wGroupSounds[k]})
                if (wSound != SOUND_NONE)
                    pSounds->AddSound(wSound, 0);
}

void CHiddenObjectsLevel::CreateSparkles()
{
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s || !m_dwObjectCount)
        return;
    // Only the slots are reset; no emitter is removed here. Emitters of the mode before must be
    // gone by now, since their handles are lost.
    std::fill(s->pSparkleEmitters, s->pSparkleEmitters + m_dwObjectCount, PARTICULE_NO_HANDLE);
    const SModeBlock* pBlock = GetModeBlock(m_iMode);
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        const bool bGhost = o.dwKind == OBJECT_KIND_GHOST;
        // Ghosts are considered in every mode, the other objects only in the mode of their own
        // kind.
        if (INT(o.dwKind) != m_iMode && !bGhost)
            continue;
        // The arrows have no block, so the stage's own flag rules there; an object mode asks its
        // block. Neither test holds ghosts back in the quiz.
        if (bGhost && ((m_iMode == HIDDEN_MODE_ARROWS && !s->bGhostArrows) || (pBlock && !pBlock->bGhostsAllowed)))
            continue;
        if (s->pbSparkle[i] != 1 || s->pbSparkleDone[i] || s->pSparkleEmitters[i] != PARTICULE_NO_HANDLE)
            continue;
        // A ghost that is neither visible nor fading in gets no sparkle, which would give its
        // place away.
        if (bGhost && !(o.dwFlags & (OBJECT_VISIBLE | OBJECT_FADING_IN)))
            continue;
        // Ghosts take the stage's ghost sparkle, other objects the kind set in their mode's block.
        StartSparkle(s, i, bGhost ? s->byGhostSparkle : (pBlock ? pBlock->bySparkleKind : 0));
    }
}

HRESULT CHiddenObjectsLevel::UseHint()
{
    CLevel::UseHint();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return RESULT_OK;
    // An open use zone takes the hint for itself, and the scene behind it gets none.
    if (m_pActiveUseZone && m_pActiveUseZone->IsOpen())
    {
        m_pActiveUseZone->ShowHint();
        return RESULT_OK;
    }
    CToolbar* pToolbar = pWorld->m_pToolbar;
    // The object must be open in the current mode and its key shown on the toolbar, as FindObject
    // gives 0 for an entry not shown. The null test in here also means that any object found
    // implies a toolbar, which the highlight below relies on.
    auto hintable = [&](const SSceneObject& o)
    {
        return INT(o.dwKind) == m_iMode && (o.dwFlags & OBJECT_CLICKABLE) && !(o.dwFlags & OBJECT_DONE) && pToolbar &&
               pToolbar->FindObject(INT(o.dwKey));
    };
    DWORD dwCount = 0;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if (hintable(m_pObjects[i]))
            ++dwCount;
    // With nothing of the mode's kind left to point at, the spent hint shows nothing.
    if (dwCount == 0)
        return RESULT_OK;
    // Picks the k-th match, counted from 1. With 3 matches and a draw of 1, k is 2 and the second
    // one is taken. The second loop must use the same test as the count, and k only falls on a
    // match.
    DWORD k = 1 + DrawBelow(m_pSharedInfos, dwCount);
    const SSceneObject* pTarget = nullptr;
    for (DWORD i = 0; i < m_dwObjectCount && !pTarget; ++i)
        if (hintable(m_pObjects[i]) && --k == 0)
            pTarget = &m_pObjects[i];
    if (!pTarget)
        return RESULT_OK;
    if (pData->m_bDeveloperMode)
        pToolbar->HighlightObject(INT(pTarget->dwKey));
    if (pWorld->m_pHint)
    {
        // The z place carries the object's hint value and not a depth. The parallax factors go
        // along separately, as the centre is the unshifted one.
        const vec3 vAt = {pTarget->vCentre.x, pTarget->vCentre.y, pTarget->fHintValue};
        pWorld->m_pHint->StartHint(&vAt, pTarget->fParallaxX, pTarget->fParallaxY, 0);
    }
    if (IsFlashlightMode() && pWorld->m_pFlashlight)
    {
        // The disc goes to the object's place on screen and follows it there while the camera glides.
        m_iFlashlightObject = INT(pTarget - m_pObjects);
        const vec3 vAt = GetScreenCentre(*pTarget);
        pWorld->m_pFlashlight->m_vDiscPos = {vAt.x, vAt.y, 0.0f};
    }
    // The camera aims at the object's x but goes fully to one vertical edge. With a background 800
    // high, an object at y = 500 is past 400 and sends it to the far edge, one at 300 to the near
    // edge.
    const vec3 vCamera = {pTarget->vCentre.x, pTarget->vCentre.y > m_fBackgroundHeight / 2.0f ? kFarEdge : -kFarEdge,
                          0.0f};
    pWorld->AnimateCameraTo(&vCamera, pWorld->m_fZoom);
    for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
        if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
            pTooltip->Close();
    return RESULT_OK;
}

bool CHiddenObjectsLevel::PinsViewFarY()
{
    // A level with the wobble pins the view in all its modes, even after the wobble has ended; the
    // start edge matters only without it.
    if (m_bWobbleEnabled)
        return true;
    return (IsFlashlightMode() || m_iMode == HIDDEN_MODE_ARROWS || HandlesDrag()) && !StartsAtFarEdge();
}

bool CHiddenObjectsLevel::HasNoStars()
{
    return m_iMode == HIDDEN_MODE_ARROWS;
}

void CHiddenObjectsLevel::RenderStar()
{
    if (m_iMode != HIDDEN_MODE_QUIZ)
        CLevel::RenderStar();
}

bool CHiddenObjectsLevel::StarsIgnoreClock()
{
    return false;
}

bool CHiddenObjectsLevel::CanZoom()
{
    // A flashlight mode allows the zoom even where the base level would refuse it.
    return IsFlashlightMode() || CLevel::CanZoom();
}

// The tutorial-seen flags of the current profile in the current mode, or null.
static const BYTE* SeenFlags(const SGameData* pData)
{
    // The game mode and the profile index the records, so both are tested first. Callers take null
    // as nothing seen.
    if (!pData || pData->m_iMode < 0 || pData->m_iMode >= INT(GAME_MODE_COUNT) ||
        pData->m_byProfile >= PROFILE_SLOT_COUNT)
        return nullptr;
    return pData->m_records[pData->m_iMode][pData->m_byProfile].m_bTutorialSeen;
}

// Kind 0 is the full tutorial, kinds 1 to 3 single pages shown later, when their subject turns up.
// With flag 0 set, flag 1 clear and the wobble enabled, the kind is 1 and the range is page 3
// alone. The final 0 also covers the case where nothing new is due.
DWORD CHiddenObjectsLevel::GetTutorialKind()
{
    const BYTE* pbSeen = SeenFlags(GetGameData());
    if (!pbSeen || !pbSeen[0])
        return 0;
    if (!pbSeen[1] && !IsTutorialPageSkipped(3))
        return 1;
    if (!pbSeen[2] && !IsTutorialPageSkipped(4))
        return 2;
    if (!pbSeen[3] && !IsTutorialPageSkipped(7))
        return 3;
    return 0;
}

namespace
{
// Both tables are indexed by the tutorial kind: kind 0 runs from page 1 to 13, the others begin
// and end on the same page.
constexpr INT kFirstTutorialPages[4] = {1, 3, 4, 7};
constexpr INT kLastTutorialPages[4] = {13, 3, 4, 7};
// The tutorial-table entries of pages 1 to 13 (page 3 takes entry 6 on the platforms 3 to 5).
constexpr DWORD kTutorialEntries[13] = {2, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
} // namespace

INT CHiddenObjectsLevel::GetFirstTutorialPage()
{
    const DWORD dwKind = GetTutorialKind();
    return dwKind < 4 ? kFirstTutorialPages[dwKind] : 0;
}

INT CHiddenObjectsLevel::GetLastTutorialPage()
{
    const DWORD dwKind = GetTutorialKind();
    return dwKind < 4 ? kLastTutorialPages[dwKind] : 0;
}

bool CHiddenObjectsLevel::IsTutorialPageSkipped(INT iPage)
{
    const SGameData* pData = GetGameData();
    const BYTE* pbSeen = SeenFlags(pData);
    const bool bSeen0 = pbSeen && pbSeen[0];
    const bool bObjectMode = m_iMode >= 0 && m_iMode < INT(MODE_BLOCK_COUNT);
    // Pages 3, 4 and 7 need the full tutorial to have been seen, so a first run leaves them out
    // and GetTutorialKind offers them later. Page 8 is for timed games, page 12 for modes with
    // stars, and pages not named here are shown.
    switch (iPage)
    {
    case 3:
        return !bSeen0 || !m_bWobbleEnabled;
    case 4:
        return !(bSeen0 && bObjectMode && IsFlashlightMode());
    case 6:
        return !(pData && pData->m_bTutorialPage6);
    case 7:
        return !(bSeen0 && pData && pData->m_bTutorialPage7 && bObjectMode && m_pActiveUseZone);
    case 8:
        return !(pData && pData->m_iMode == GAME_MODE_TIMED);
    case 12:
        return HasNoStars();
    default:
        return false;
    }
}

void CHiddenObjectsLevel::ShowTutorialText()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pData || !pWorld->m_pTutorialText)
        return;
    const INT iPage = pData->m_iTutorialPage;
    INT iIndex = -1;
    if (iPage >= 1 && iPage <= 13)
    {
        // Pages count from 1 and the table from 0, so page 5 reads element 4, which is entry 9.
        // For a page outside 1 to 13 the index stays -1.
        DWORD dwEntry = kTutorialEntries[iPage - 1];
        if (iPage == 3 && pWorld->m_iPlatform >= 3 && pWorld->m_iPlatform <= 5)
            dwEntry = 6;
        iIndex = INT(pData->m_dwTutorialTextIds[dwEntry]);
    }
    const WCHAR* pszText =
        pWorld->m_pStringsManager ? pWorld->m_pStringsManager->GetString(iIndex) : u"MISSING STRING !!!";
    pWorld->m_pTutorialText->SetText(iIndex, pszText);
    pWorld->m_pTutorialText->LayoutPage(1);
}

// Page 5: the five menubar buttons down the left, each with the next line of the page's text beside it.
void CHiddenObjectsLevel::RenderTutorialButtons()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    // The world is used without a test, because RenderTutorial has already checked it and the game
    // data.
    const CPopupText* pText = pWorld->m_pTutorialText;
    const FLOAT fW = m_pSharedInfos->m_wVirtualWidth, fH = m_pSharedInfos->m_wVirtualHeight;
    const FLOAT afHeights[TOOLBAR_BUTTON_COUNT] = {0.16f, 0.32f, 0.48f, 0.64f, 0.8f};
    const WCHAR* pszLine = pText && pText->m_szSource ? pText->m_szSource : u"";
    for (DWORD b = 0; b < TOOLBAR_BUTTON_COUNT; ++b)
    {
        const FLOAT fY = fH * afHeights[b];
        if (pWorld->m_pToolbar)
            pWorld->m_pToolbar->DrawButton(b, fW * 0.1f, fY);
        const WCHAR* pszEnd = pszLine;
        while (*pszEnd && *pszEnd != u'\n')
            ++pszEnd;
        WCHAR szLine[POPUP_TEXT_UNITS];
        // A line too long for the buffer is cut to leave room for the terminator, but the search
        // above still runs to its real end, so the next button starts on the right line.
        const size_t n = std::min<size_t>(size_t(pszEnd - pszLine), POPUP_TEXT_UNITS - 1);
        std::memcpy(szLine, pszLine, n * sizeof(WCHAR));
        szLine[n] = 0;
        // Steps over the line break, but stays on the terminator at the end of the text, so
        // buttons without a line of their own draw an empty one.
        pszLine = *pszEnd ? pszEnd + 1 : pszEnd;
        // Decoding works in place on the copied line, after the split, so the popup's source text
        // stays as it is for the next frame.
        if (pWorld->m_pStringsManager && pWorld->m_iFontType == STRINGS_MODE_INDEXED)
            pWorld->m_pStringsManager->DecodeIndexed(szLine);
        if (pData->m_pMainFont)
        {
            const vec3 vAt = {fW * 0.15f, fY, 0.0f};
            vec3 vOut;
            pData->m_pMainFont->DrawText(&vOut, szLine, &vAt, FONT_CENTER_Y, pWorld->m_dwGameFontColor,
                                         pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
        }
    }
}

// The tooltip must have a link to this level. A hidden one counts only if the stage's entry action
// or one of its modes would show it.
bool CHiddenObjectsLevel::MeetsTooltipInStage(DWORD dwTooltip)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    CTooltip* pTooltip = pWorld && pWorld->m_ppTooltips && dwTooltip < pWorld->m_dwTooltipCount
                             ? pWorld->m_ppTooltips[dwTooltip]
                             : nullptr;
    if (!pTooltip)
        return false;
    bool bOfLevel = false;
    for (DWORD i = 0; !bOfLevel && i < pTooltip->m_dwLinkCount; ++i)
    {
        const STooltipLinkHead* pHead = pTooltip->GetLink(i);
        bOfLevel = pHead && pHead->wLevel == m_wIndex;
    }
    if (!bOfLevel)
        return false;
    if (!pTooltip->m_bHidden)
        return true;
    const SHiddenObjectsStage* pStage = GetHiddenStage();
    if (!pStage)
        return false;
    if (pStage->pEntryShowTooltip && pStage->pEntryShowTooltip->Names(dwTooltip))
        return true;
    for (const SModeBlock& block : pStage->modes)
        if (block.pShowTooltips && block.pShowTooltips->Names(dwTooltip))
            return true;
    return false;
}

void CHiddenObjectsLevel::RenderTutorialTooltips(DWORD dwType, BYTE bOpen)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    // The active use zone is left out of the loop and drawn last, so that it lies over the others;
    // it is drawn without asking whether the stage meets it.
    CTooltip* pWaiting = dwType == ELEMENT_TYPE_TOOLTIP_USE_ZONE ? m_pActiveUseZone : nullptr;
    for (DWORD t = 0; pWorld && pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
    {
        CTooltip* pTooltip = pWorld->m_ppTooltips[t];
        if (pTooltip && pTooltip != pWaiting && pTooltip->m_dwType == dwType && MeetsTooltipInStage(t))
            pTooltip->RenderAt(bOpen);
    }
    if (pWaiting)
        pWaiting->RenderAt(bOpen);
}

void CHiddenObjectsLevel::RenderTutorial()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return;
    const FLOAT fW = m_pSharedInfos->m_wVirtualWidth, fH = m_pSharedInfos->m_wVirtualHeight;
    CPopupText* pText = pWorld->m_pTutorialText;
    // Page 5 switches the common text off, because RenderTutorialButtons sets the lines beside the
    // buttons itself; page 12 draws through RenderTutorialStar instead.
    bool bText = true;
    switch (pData->m_iTutorialPage)
    {
    case 2:
        if (pWorld->m_pToolbar)
            pWorld->m_pToolbar->RenderList();
        break;
    case 4:
        // The scene in the dark with the interface over it, as the play draws it.
        RenderScene();
        if (pWorld->m_pFlashlight)
        {
            // The lit hole sits in the middle of the width and a quarter down: on a 1024 by 768
            // screen at 512, 192.
            const vec3 vHole = {fW / 2.0f, fH / 4.0f, 0.0f};
            pWorld->m_pFlashlight->RenderAt(&vHole);
        }
        pWorld->RenderTimedClock(false);
        pWorld->RenderHud(this);
        break;
    case 5:
        if (pWorld->m_pHint)
            pWorld->m_pHint->RenderTimer(0.0f);
        RenderTutorialButtons();
        bText = false;
        break;
    case 6:
        RenderTutorialTooltips(ELEMENT_TYPE_TOOLTIP_ZONE, 0);
        break;
    case 7:
        RenderTutorialTooltips(ELEMENT_TYPE_TOOLTIP_USE_ZONE, 1);
        break;
    case 8:
        if (pWorld->m_pClock)
            pWorld->m_pClock->RenderAt(99, 255);
        break;
    case 9:
        RenderScene();
        if (pWorld->m_pBackground)
            pWorld->m_pBackground->RenderAbuse();
        break;
    case 10:
        if (pWorld->m_pHint)
            pWorld->m_pHint->RenderTimerPreview(fH * 0.2f);
        break;
    case 11:
        if (pWorld->m_pHint)
            pWorld->m_pHint->RenderTimer(fH * 0.2f);
        break;
    case 12:
        RenderTutorialStar();
        bText = false;
        break;
    default:
        break;
    }
    // The text comes after the page's picture, so it lies on top.
    if (bText && pText)
        pText->RenderText();
}
