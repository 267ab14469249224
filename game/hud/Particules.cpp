// CParticulesBase and CParticules: the sprite sheet, the emitter list with its handles, bursts and trails.
#include "game/hud/Particules.h"

#include <cmath>

#include "engine/core/3DMath.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "game/hud/HudCommon.h"

namespace
{
// Owns the particle sheet, its textures and the list of live emitters, and adds bursts and trails
// that are built out of sparks. SetKinds must come before Load, since the mask decides which
// textures are loaded and which emitters may be created. Each creation goes through Make and
// Install, which give the caller a handle and keep the pointer in the list. Update steps the
// emitters and then the trails, which feed new sparks into the same emitter list; the render calls
// then draw what the steps computed. A list keeps its own walking position, so a walk must not be
// started inside another walk of the same list.
constexpr FLOAT TWO_PI = 6.2831855f;
constexpr FLOAT FOUR_PI = 12.566371f;
// A trail reaches its target after 40 frame units.
constexpr FLOAT TRAIL_SPEED = 0.025f;

// Texture coordinates of the four vertices of each cut, in the sheet's corner order.
constexpr FLOAT kCuts[5][4] = {{0.0f, 0.0f, 1.0f, 1.0f},
                               {0.0f, 0.0f, 0.5f, 0.5f},
                               {0.5f, 0.0f, 1.0f, 0.5f},
                               {0.0f, 0.5f, 0.5f, 1.0f},
                               {0.5f, 0.5f, 1.0f, 1.0f}};

// Ties a texture slot to the kinds that need it: one matching bit in dwKinds is enough to load it,
// from the parameter pszKey or else the file pszDefault.
struct STextureKey
{
    DWORD dwKinds;
    const WCHAR* pszKey;
    const WCHAR* pszDefault;
};
// Firework, star (also drawn by the sparks) and pulse textures, each loaded only for the kinds that use it.
const STextureKey kTextureKeys[PARTICULE_TEXTURE_COUNT] = {
    {PARTICULE_FIREWORK, u"FIREMORK_TEXTURE_FILE_NAME", u"firework.png"},
    {PARTICULE_STAR | PARTICULE_SPARK, u"STAR_TEXTURE_FILE_NAME", u"star.png"},
    {PARTICULE_PULSE, u"PULSE_TEXTURE_FILE_NAME", u"pulse.png"}};
} // namespace

CParticulesBase::CParticulesBase(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Frees the emitters only; the sheet and the textures are released by Unload.
CParticulesBase::~CParticulesBase()
{
    DeleteEmitters();
}

FLOAT CParticulesBase::FrameSeconds() const
{
    // One frame unit is a thirtieth of a second, so a time factor of 2 gives about 0.067 seconds.
    return static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor) * 0.033333335f;
}

double CParticulesBase::Draw01()
{
    // The result is at least 0 and below 1, so code such as 3 * Draw01() cut to an integer gives
    // 0, 1 or 2 and never 3.
    return GetRandom(m_pSharedInfos) / 4294967296.0;
}

void CParticulesBase::DeleteEmitters()
{
    // RemoveCurrent both unlinks the entry and returns the next one, so the loop must not call
    // GetNext as well.
    for (void* p = m_lstEmitters.GetFirst(); p; p = m_lstEmitters.RemoveCurrent())
    {
        CParticuleItem* pItem = static_cast<CParticuleItem*>(p);
        pItem->Unload();
        delete pItem;
    }
}

// Builds one quad for each part and loads the textures of the enabled kinds. pSizes must hold
// PARTICULE_PART_COUNT entries. On failure, whatever was already created stays in the members for
// Unload to release.
HRESULT CParticulesBase::Load(const SParticuleSize* pSizes)
{
    if (!pSizes)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld->m_p3DEngine;
    m_pSheet = pEngine->CreateObject(0x28010, 0x20C29);
    // Each part takes 4 vertices and 4 indices, which makes 80 of each for 20 parts.
    if (!m_pSheet || m_pSheet->Create(PARTICULE_PART_COUNT, 4 * PARTICULE_PART_COUNT, 4 * PARTICULE_PART_COUNT) < 0)
        return RESULT_FAILED;
    m_pSheet->Lock();
    for (DWORD i = 0; i < PARTICULE_PART_COUNT; ++i)
    {
        // Half the size on each side centres the quad on the origin, so that RotateLocalZ and
        // ScaleUniform act about the middle of the sprite.
        const FLOAT h = pSizes[i].fSize * 0.5f;
        // A cut that is none of the five leaves the part's vertices unwritten.
        if (pSizes[i].dwCut < 5)
        {
            // A cut is stored as left, top, right, bottom: cut 2 covers u from 0.5 to 1 and v from
            // 0 to 0.5, a quarter of the texture.
            const FLOAT* uv = kCuts[pSizes[i].dwCut];
            const DWORD v = 4 * i;
            m_pSheet->SetVertex(v, -h, -h, 0.0f, 0xFFFFFFFF, uv[0], uv[1], 0.0f, 0.0f, 0.0f, 0);
            m_pSheet->SetVertex(v + 1, h, -h, 0.0f, 0xFFFFFFFF, uv[2], uv[1], 0.0f, 0.0f, 0.0f, 0);
            m_pSheet->SetVertex(v + 2, -h, h, 0.0f, 0xFFFFFFFF, uv[0], uv[3], 0.0f, 0.0f, 0.0f, 0);
            m_pSheet->SetVertex(v + 3, h, h, 0.0f, 0xFFFFFFFF, uv[2], uv[3], 0.0f, 0.0f, 0.0f, 0);
        }
        // Part i uses the range from 4 * i to 4 * i + 3 for both vertices and indices; part 2 has
        // 8 to 11.
        const int32_t iFirst = static_cast<int32_t>(4 * i);
        m_pSheet->SetPart(i, iFirst, 4, iFirst, 4, 2, 0, 1, -1);
        m_pSheet->FillIndexRange(4 * i, 4);
    }
    m_pSheet->Unlock(1);

    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    // A world that is not a CManagedWorld carries no source flags, so the pack is used for it.
    const DWORD dwKind = pWorld ? (pWorld->m_dwInfoFlags & 0x0F) : RESOURCE_SOURCE_PACK;
    for (DWORD t = 0; t < PARTICULE_TEXTURE_COUNT; ++t)
    {
        // The slot of a kind that is not enabled is skipped, so a missing file for an unused kind
        // does not make Load fail.
        if (!(m_dwKinds & kTextureKeys[t].dwKinds))
            continue;
        m_pTextures[t] =
            AutoLoadTextureFromParamEx(dwKind, 1, 0xD2, u"PARTICULES", kTextureKeys[t].pszKey,
                                       kTextureKeys[t].pszDefault, m_pSharedInfos->m_pGameParam, m_pSharedInfos);
        if (!m_pTextures[t])
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CParticulesBase::Unload()
{
    // The emitters go first because they draw with the sheet and textures released next.
    DeleteEmitters();
    DestroyHudObject(m_pSharedInfos, &m_pSheet);
    DestroyHudTextures(m_pSharedInfos, m_pTextures, PARTICULE_TEXTURE_COUNT);
    return RESULT_OK;
}

void CParticulesBase::Update()
{
    const FLOAT s = FrameSeconds();
    for (void* p = m_lstEmitters.GetFirst(); p;)
    {
        CParticuleItem* pItem = static_cast<CParticuleItem*>(p);
        // The step must not add to or walk m_lstEmitters, since the list's position would move
        // under this loop. Exactly one of RemoveCurrent and GetNext advances it on each pass.
        if (pItem->Step(s))
        {
            pItem->Unload();
            delete pItem;
            p = m_lstEmitters.RemoveCurrent();
        }
        else
            p = m_lstEmitters.GetNext();
    }
}

void CParticulesBase::Render()
{
    // The list order is the drawing order, so later emitters are drawn over or after earlier ones.
    // A text callback runs inside this walk and must not look up, add or remove emitters.
    for (void* p = m_lstEmitters.GetFirst(); p; p = m_lstEmitters.GetNext())
        static_cast<CParticuleItem*>(p)->Render();
}

void CParticulesBase::RenderKinds(DWORD dwMask)
{
    for (void* p = m_lstEmitters.GetFirst(); p; p = m_lstEmitters.GetNext())
    {
        CParticuleItem* pItem = static_cast<CParticuleItem*>(p);
        // The group from GetType is tested, not the creation bit, so PARTICULE_STAR brings both
        // stars and sparks.
        if (pItem->GetType() & dwMask)
            pItem->Render();
    }
}

void CParticulesBase::SetKinds(DWORD dwMask)
{
    // This affects later creations and the next Load; emitters already listed go on living, and no
    // texture is loaded here.
    m_dwKinds = dwMask;
}

void CParticulesBase::SetTextCallback(PFCONTAINERDRAW pfCallback)
{
    m_pfTextCallback = pfCallback;
}

void CParticulesBase::SetTextUserData(void* pUserData)
{
    m_pTextUserData = pUserData;
}

// Takes ownership of pItem in every case: it is either listed or deleted before the return. The
// first step is made here, so a listed emitter has its alpha and angle ready even if it is
// rendered before the next Update.
PARTICULE_HANDLE CParticulesBase::Install(CParticuleItem* pItem, HRESULT hrParams)
{
    // An emitter that ends in the frame that makes it is never listed.
    if (hrParams < 0 || pItem->Step(FrameSeconds()))
    {
        pItem->Unload();
        delete pItem;
        return PARTICULE_NO_HANDLE;
    }
    if (m_lstEmitters.AddLast(pItem) < 0)
    {
        pItem->Unload();
        delete pItem;
        return PARTICULE_NO_HANDLE;
    }
    // Handles are never given twice (short of 2^32 emitters), so a handle kept after its emitter went away
    // finds nothing instead of another emitter.
    if (++m_dwLastHandle == PARTICULE_NO_HANDLE)
        ++m_dwLastHandle;
    pItem->m_dwHandle = m_dwLastHandle;
    return pItem->m_dwHandle;
}

// Common path of the five Create calls: checks the kind, builds the emitter, passes it the
// parameters and hands it to Install. Pointers among the parameters are passed on as they are, and
// SetParams reads the position, and a spark's velocity, without a null check.
template <typename TKind, typename... TParams> PARTICULE_HANDLE CParticulesBase::Make(DWORD dwKind, TParams... params)
{
    // A disabled kind is refused before anything is allocated or any random number is drawn.
    if (!(m_dwKinds & dwKind))
        return PARTICULE_NO_HANDLE;
    TKind* pItem = new TKind(m_pSharedInfos, this);
    return Install(pItem, pItem->SetParams(params...));
}

PARTICULE_HANDLE CParticulesBase::CreateFirework(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                                 FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix)
{
    return Make<CParticuleFirework>(PARTICULE_FIREWORK, pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix);
}

PARTICULE_HANDLE CParticulesBase::CreateStar(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                             FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix)
{
    return Make<CParticuleStar>(PARTICULE_STAR, pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix);
}

PARTICULE_HANDLE CParticulesBase::CreatePulse(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                              FLOAT fPeriod, BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix)
{
    // The handle is worth keeping, as a pulse ends only through RemoveEmitter or when the whole
    // list is emptied.
    return Make<CParticulePulse>(PARTICULE_PULSE, pPosition, dwTexture, dwPart, dwCurve, fPeriod, bRandomPhase, dwColor,
                                 pMatrix);
}

PARTICULE_HANDLE CParticulesBase::CreateSpark(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                              const vec3* pVelocity, FLOAT fGravity, FLOAT fLife, DWORD dwColor,
                                              const FLOAT* pMatrix)
{
    return Make<CParticuleSpark>(PARTICULE_SPARK, pPosition, dwTexture, dwPart, dwCurve, pVelocity, fGravity, fLife,
                                 dwColor, pMatrix);
}

PARTICULE_HANDLE CParticulesBase::CreateText(const vec3* pPosition, const WCHAR* pszText, BYTE bCopy, FLOAT fCharWidth,
                                             FLOAT fCharHeight, WORD wAlign, FLOAT fLife, DWORD dwColor)
{
    return Make<CParticuleText>(PARTICULE_TEXT, pPosition, pszText, bCopy, fCharWidth, fCharHeight, wAlign, fLife,
                                dwColor);
}

// Searches the list from its start, so the cost grows with the number of emitters. It moves the
// list's walking position, and so must not be called during a walk of m_lstEmitters. The pointer
// is good only until the emitter ends.
CParticuleItem* CParticulesBase::FindEmitter(PARTICULE_HANDLE hEmitter)
{
    if (hEmitter == PARTICULE_NO_HANDLE)
        return nullptr;
    for (void* p = m_lstEmitters.GetFirst(); p; p = m_lstEmitters.GetNext())
        if (static_cast<CParticuleItem*>(p)->m_dwHandle == hEmitter)
            return static_cast<CParticuleItem*>(p);
    return nullptr;
}

BYTE CParticulesBase::HasEmitter(PARTICULE_HANDLE hEmitter)
{
    return FindEmitter(hEmitter) ? 1 : 0;
}

HRESULT CParticulesBase::MoveEmitter(PARTICULE_HANDLE hEmitter, const vec3* pPosition)
{
    CParticuleItem* pItem = FindEmitter(hEmitter);
    if (!pItem)
        return RESULT_FAILED;
    // A spark flies on from the new place with its present velocity, because its steps add to the
    // position.
    pItem->SetPosition(pPosition);
    return RESULT_OK;
}

void CParticulesBase::Clear()
{
    DeleteEmitters();
}

HRESULT CParticulesBase::RemoveEmitter(PARTICULE_HANDLE hEmitter)
{
    CParticuleItem* pItem = FindEmitter(hEmitter);
    // The emitter is unlinked before it is deleted; if that fails it is left alive, since the list
    // may still hold it.
    if (!pItem || m_lstEmitters.Remove(pItem) < 0)
        return RESULT_FAILED;
    pItem->Unload();
    delete pItem;
    return RESULT_OK;
}

HRESULT CParticulesBase::Reserved(DWORD)
{
    return RESULT_OK;
}

CParticules::CParticules(SSharedInfos* pSharedInfos) : CParticulesBase(pSharedInfos) {}

CParticules::~CParticules()
{
    // Only the trails are freed here; the base destructor runs afterwards and frees the emitters.
    DeleteTrails();
}

void CParticules::DeleteTrails()
{
    for (void* p = m_lstTrails.GetFirst(); p; p = m_lstTrails.RemoveCurrent())
        delete static_cast<STrail*>(p);
}

// Loads the sheet first and reads the burst settings only if that worked. The defaults give 30 to
// 59 sparks for an upward burst and 15 to 29 for one in all directions.
HRESULT CParticules::Load(const SParticuleSize* pSizes)
{
    if (CParticulesBase::Load(pSizes) < 0)
        return RESULT_FAILED;
    CParam* p = m_pSharedInfos->m_pGameParam;
    const WCHAR* s = u"PARTICULES";
    // Counts are kept in a byte, so the settings must lie between 0 and 255; 300 would be stored
    // as 44.
    m_byUpMinCount = static_cast<BYTE>(p->ReadInt(s, u"EXPLOSION_UP_MIN_COUNT", 30));
    m_byUpMaxCount = static_cast<BYTE>(p->ReadInt(s, u"EXPLOSION_UP_MAX_COUNT", 60));
    m_fUpMinGravity = p->ReadFloat(s, u"EXPLOSION_UP_MIN_GRAVITY", 0.5f);
    m_fUpMaxGravity = p->ReadFloat(s, u"EXPLOSION_UP_MAX_GRAVITY", 0.8f);
    m_fUpMinVelocity = p->ReadFloat(s, u"EXPLOSION_UP_MIN_VELOCITY", 5.0f);
    m_fUpMaxVelocity = p->ReadFloat(s, u"EXPLOSION_UP_MAX_VELOCITY", 10.0f);
    m_byAroundMinCount = static_cast<BYTE>(p->ReadInt(s, u"EXPLOSION_AROUND_MIN_COUNT", 15));
    m_byAroundMaxCount = static_cast<BYTE>(p->ReadInt(s, u"EXPLOSION_AROUND_MAX_COUNT", 30));
    m_fAroundMinVelocity = p->ReadFloat(s, u"EXPLOSION_AROUND_MIN_VELOCITY", 3.0f);
    m_fAroundMaxVelocity = p->ReadFloat(s, u"EXPLOSION_AROUND_MAX_VELOCITY", 8.0f);
    return RESULT_OK;
}

HRESULT CParticules::Unload()
{
    const HRESULT hr = CParticulesBase::Unload();
    DeleteTrails();
    return hr < 0 ? RESULT_FAILED : RESULT_OK;
}

void CParticules::Clear()
{
    CParticulesBase::Clear();
    // Trails must go as well, otherwise the next Update would have them make new sparks after the
    // clear. The sheet and textures stay loaded.
    DeleteTrails();
}

DWORD CParticules::BurstCount(BYTE byMin, BYTE byMax)
{
    // From the minimum up to, but not including, the maximum; never more than 255.
    return static_cast<DWORD>(byMin + Draw01() * (static_cast<INT>(byMax) - static_cast<INT>(byMin)));
}

// Throws a burst of sparks in the negative y direction, which gravity then pulls back. The result
// is RESULT_OK even when no spark could be made, and the sparks are always white.
HRESULT CParticules::ExplodeUp(const vec3* pPosition, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife,
                               DWORD, const FLOAT* pMatrix)
{
    const DWORD n = BurstCount(m_byUpMinCount, m_byUpMaxCount);
    for (DWORD i = 0; i < n; ++i)
    {
        // Each draw has its own statement, which fixes the order in which random numbers are used;
        // inside one call's arguments that order would be unspecified.
        const FLOAT g = static_cast<FLOAT>(m_fUpMinGravity + Draw01() * (m_fUpMaxGravity - m_fUpMinGravity));
        const FLOAT dx = static_cast<FLOAT>(Draw01() - 0.5);
        // dy lies between -1 and -0.5 while dx stays within half a unit of 0, so each spark rises
        // at least as fast as it drifts. With v = 10 and a draw of 0.5, the y velocity is -7.5.
        const FLOAT dy = static_cast<FLOAT>(-0.5 - Draw01() / 2);
        const FLOAT v = static_cast<FLOAT>(m_fUpMinVelocity + Draw01() * (m_fUpMaxVelocity - m_fUpMinVelocity));
        // Picks one of three parts set 4 apart: first part 2 gives 2, 6 or 10. dwFirstPart must be
        // at most 11 for all three to be on the sheet of 20; a part beyond it is not drawn.
        const DWORD k = static_cast<DWORD>(3 * Draw01());
        // Lives between half and all of fLife keep the sparks from going out together.
        const FLOAT f = static_cast<FLOAT>(0.5 + Draw01() / 2);
        const vec3 vVelocity = {v * dx, v * dy, 0.0f};
        CreateSpark(pPosition, dwTexture, dwFirstPart + 4 * k, dwCurve, &vVelocity, g, fLife * f, 0xFFFFFFFF, pMatrix);
    }
    return RESULT_OK;
}

HRESULT CParticules::ExplodeAround(const vec3* pPosition, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve,
                                   FLOAT fLife, DWORD, const FLOAT* pMatrix)
{
    const DWORD n = BurstCount(m_byAroundMinCount, m_byAroundMaxCount);
    for (DWORD i = 0; i < n; ++i)
    {
        // The two directions are drawn independently from -1 to 1, so the sparks fill a square,
        // and a corner flies faster than v, up to about 1.41 times.
        const FLOAT dx = static_cast<FLOAT>(2 * Draw01() - 1);
        const FLOAT dy = static_cast<FLOAT>(2 * Draw01() - 1);
        const FLOAT v =
            static_cast<FLOAT>(m_fAroundMinVelocity + Draw01() * (m_fAroundMaxVelocity - m_fAroundMinVelocity));
        const DWORD k = static_cast<DWORD>(3 * Draw01());
        const FLOAT f = static_cast<FLOAT>(0.5 + Draw01() / 2);
        const vec3 vVelocity = {v * dx, v * dy, 0.0f};
        // With a gravity of 0 the sparks keep their velocity and fly in straight lines.
        CreateSpark(pPosition, dwTexture, dwFirstPart + 4 * k, dwCurve, &vVelocity, 0.0f, fLife * f, 0xFFFFFFFF,
                    pMatrix);
    }
    return RESULT_OK;
}

// Starts a trail that Update moves from pFrom to pTo. Both points are copied, but only the pointer
// to the matrix is kept, so the matrix must outlive the trail and its sparks.
HRESULT CParticules::AddTrail(const vec3* pFrom, const vec3* pTo, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                              FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix)
{
    STrail* pTrail = new STrail{};
    pTrail->fProgress = 0.0f;
    // The target stands in for a last spark, so the first step leaves one at once when the trail
    // is still further from the target than its spacing.
    pTrail->vLastSpark = *pTo;
    pTrail->fSpacing = static_cast<FLOAT>(1 + 4 * Draw01());
    // The sway is between -200 and -150 in x, and between 50 and 100 in y with a random sign, so
    // that trails between the same points take different paths.
    pTrail->fSwayX = static_cast<FLOAT>(-150 - 50 * Draw01());
    const FLOAT fSign = Draw01() > 0.5 ? 1.0f : -1.0f;
    pTrail->fSwayY = fSign * static_cast<FLOAT>(50 + 50 * Draw01());
    pTrail->vFrom = *pFrom;
    pTrail->vTo = *pTo;
    pTrail->dwTexture = dwTexture;
    pTrail->dwPart = dwPart;
    pTrail->dwCurve = dwCurve;
    pTrail->fLife = fLife;
    pTrail->dwColor = dwColor;
    pTrail->pMatrix = pMatrix;
    if (m_lstTrails.AddLast(pTrail) < 0)
        delete pTrail;
    return RESULT_OK;
}

// Moves a trail by one frame, leaves at most one spark and returns true once the target is
// reached; the caller then deletes the trail.
bool CParticules::StepTrail(STrail* pTrail)
{
    pTrail->fProgress += static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor * TRAIL_SPEED);
    // The clamp makes the last step land on the target, so the closing burst does not start beyond
    // it after a long frame.
    if (pTrail->fProgress > 1.0f)
        pTrail->fProgress = 1.0f;
    const FLOAT t = pTrail->fProgress;
    vec3 p = {pTrail->vFrom.x + t * (pTrail->vTo.x - pTrail->vFrom.x),
              pTrail->vFrom.y + t * (pTrail->vTo.y - pTrail->vFrom.y),
              pTrail->vFrom.z + t * (pTrail->vTo.z - pTrail->vFrom.z)};
    // Both sines are 0 at t = 0 and t = 1, so the path bends but keeps its end points. At t = 0.25
    // x is off by the full fSwayX and y by nothing, as its sine runs twice as fast.
    p.x += std::sin(t * TWO_PI) * pTrail->fSwayX;
    p.y += std::sin(t * FOUR_PI) * pTrail->fSwayY;
    const vec3 vGap = {pTrail->vLastSpark.x - p.x, pTrail->vLastSpark.y - p.y, pTrail->vLastSpark.z - p.z};
    // Sparks are spaced by distance rather than by time, so they do not pile up where the trail
    // moves slowly.
    if (m_pSharedInfos->m_pMath->Vec3Length(&vGap) > pTrail->fSpacing)
    {
        const FLOAT w1 = static_cast<FLOAT>(0.9 + 0.2 * Draw01());
        const FLOAT w2 = static_cast<FLOAT>(0.9 + 0.2 * Draw01());
        const FLOAT f = static_cast<FLOAT>(0.5 + Draw01() / 2);
        const DWORD k = static_cast<DWORD>(3 * Draw01());
        // The drift follows the sway at a hundredth of its size, with the phase varied by up to a
        // tenth: at t = 0.25, w2 = 1 and fSwayX = -150 it is -1.5 in x.
        const vec3 vVelocity = {std::sin(w2 * t * TWO_PI) * pTrail->fSwayX * 0.01f,
                                std::sin(w1 * t * FOUR_PI) * pTrail->fSwayY * 0.01f, 0.0f};
        CreateSpark(&p, pTrail->dwTexture, pTrail->dwPart + 4 * k, pTrail->dwCurve, &vVelocity, 0.0f, pTrail->fLife * f,
                    0xFFFFFFFF, pTrail->pMatrix);
        pTrail->fSpacing = static_cast<FLOAT>(1 + 4 * Draw01());
        // The next gap is measured from this spark, with a newly drawn spacing between 1 and 5.
        pTrail->vLastSpark = p;
    }
    if (t < 1.0f)
        return false;
    ExplodeAround(&p, pTrail->dwTexture, pTrail->dwPart, pTrail->dwCurve, pTrail->fLife, 0xFFFFFFFF, nullptr);
    return true;
}

void CParticules::Update()
{
    // The emitters are stepped before the trails, because Install already steps each new spark
    // once; in the other order sparks made by a trail would be stepped twice in their first frame.
    CParticulesBase::Update();
    for (void* p = m_lstTrails.GetFirst(); p;)
    {
        STrail* pTrail = static_cast<STrail*>(p);
        // StepTrail adds only to m_lstEmitters, so the walk over m_lstTrails is not disturbed.
        if (StepTrail(pTrail))
        {
            delete pTrail;
            p = m_lstTrails.RemoveCurrent();
        }
        else
            p = m_lstTrails.GetNext();
    }
}

PARTICULE_HANDLE CParticules::StartPulse(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                         FLOAT fPeriod, BYTE bRandomPhase, DWORD, const FLOAT* pMatrix)
{
    // The colour argument is not used: the pulse is always white.
    return CreatePulse(pPosition, dwTexture, dwPart, dwCurve, fPeriod, bRandomPhase, 0xFFFFFFFF, pMatrix);
}

PARTICULE_HANDLE CParticules::AddSparkle(const vec3* pPosition, DWORD dwTexture, DWORD dwPart, DWORD dwCurve,
                                         FLOAT fLife, DWORD dwColor, const FLOAT* pMatrix)
{
    return CreateStar(pPosition, dwTexture, dwPart, dwCurve, fLife, dwColor, pMatrix);
}

// Tells whether all trails have arrived; sparks from them and from their closing bursts may still
// be alive.
BYTE CParticules::IsTrailListEmpty()
{
    return m_lstTrails.GetFirst() ? 0 : 1;
}

// Returns 1 only when no trail and no emitter is left. A running pulse keeps it at 0 until the
// pulse is removed.
BYTE CParticules::IsIdle()
{
    return (m_lstTrails.GetFirst() || m_lstEmitters.GetFirst()) ? 0 : 1;
}
