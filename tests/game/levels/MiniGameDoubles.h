// Stand-ins the mini-game tests give the world: menus whose next picked screen button the test sets, a hint that
// counts the hints added, particles that record their bursts and sparkles, and a level kind whose popup queue and
// game end are recorded.
#pragma once

#include <algorithm>
#include <vector>

#include "frontend/Menus.h"
#include "game/FlowWorld.h"
#include "game/hud/Hint.h"
#include "engine/core/Result.h"
#include "engine/render/3DObject.h"
#include "game/scene/SceneFixture.h"
#include "support/BufferStream.h"
#include "support/MemoryEngine.h"
#include "game/hud/Particules.h"

namespace minigames
{
class CPickMenus : public CMenus
{
public:
    using CMenus::CMenus;
    INT PickScreenButton() override
    {
        const INT i = m_iNext;
        m_iNext = SCREEN_BUTTON_NONE;
        return i;
    }
    HRESULT LoadGamesButtonsTexture() override { return 0; }
    void UnloadGamesButtonsTexture() override {}
    INT m_iNext = SCREEN_BUTTON_NONE;
};

class CCountingHint : public CHint
{
public:
    using CHint::CHint;
    void AddHints(WORD wCount) override { m_vAdded.push_back(wCount); }
    void FillCharge() override { ++m_nFilled; }
    std::vector<WORD> m_vAdded;
    int m_nFilled = 0;
};

struct SBurst
{
    vec3 vAt;
    DWORD dwTexture, dwFirstPart, dwCurve;
    FLOAT fLife;
};

// Sparkles get handles 1, 2, ...; a handle is live until removed or ended by the test.
class CRecordingParticules : public CParticules
{
public:
    using CParticules::CParticules;
    HRESULT ExplodeAround(const vec3* pAt, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife, DWORD,
                          const FLOAT*) override
    {
        m_vBursts.push_back({*pAt, dwTexture, dwFirstPart, dwCurve, fLife});
        return 0;
    }
    PARTICULE_HANDLE AddSparkle(const vec3* pAt, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife, DWORD,
                                const FLOAT*) override
    {
        m_vSparkles.push_back({*pAt, dwTexture, dwPart, dwCurve, fLife});
        m_vLive.push_back(PARTICULE_HANDLE(m_vSparkles.size()));
        return m_vLive.back();
    }
    HRESULT RemoveEmitter(PARTICULE_HANDLE h) override
    {
        m_vRemoved.push_back(h);
        return End(h) ? 0 : RESULT_FAILED;
    }
    BYTE HasEmitter(PARTICULE_HANDLE h) override { return std::count(m_vLive.begin(), m_vLive.end(), h) ? 1 : 0; }
    bool End(PARTICULE_HANDLE h)
    {
        const auto it = std::find(m_vLive.begin(), m_vLive.end(), h);
        if (it == m_vLive.end())
            return false;
        m_vLive.erase(it);
        return true;
    }
    std::vector<SBurst> m_vBursts, m_vSparkles;
    std::vector<PARTICULE_HANDLE> m_vLive, m_vRemoved;
};

// One part drawn: which mesh (in the order the renderer made them), the part (-1: the whole mesh), its colour
// and where it stood (the translation of the mesh's matrix) at what scale.
struct SDrawn
{
    int iMesh;
    int iPart;
    DWORD dwColor;
    FLOAT fX, fY, fScale;
};

class CTracedObject : public C3DObjectMemory
{
public:
    CTracedObject(SSharedInfos* p, C3DEngineMemory* pEngine, int iMesh, std::vector<SDrawn>* pLog)
        : C3DObjectMemory(p, pEngine), m_iMesh(iMesh), m_pLog(pLog)
    {
    }
    HRESULT DrawPart(DWORD dwPart) override
    {
        Trace(int(dwPart));
        return C3DObjectMemory::DrawPart(dwPart);
    }
    void Draw() override
    {
        Trace(-1);
        C3DObjectMemory::Draw();
    }
    void Trace(int iPart)
    {
        const float* m = GetMatrix();
        m_pLog->push_back({m_iMesh, iPart, m_dwColor, m[12], m[13], m[0]});
    }
    int m_iMesh;
    std::vector<SDrawn>* m_pLog;
};

// The memory renderer, handed to the world while it lives, whose meshes trace what they draw.
class CTracingEngine : public C3DEngineMemory
{
public:
    CTracingEngine(CFlowWorld* pWorld) : C3DEngineMemory(pWorld->Infos()), m_pWorld(pWorld)
    {
        Load(nullptr);
        pWorld->m_p3DEngine = this;
    }
    ~CTracingEngine() override
    {
        Unload();
        m_pWorld->m_p3DEngine = nullptr;
    }
    C3DObject* CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags) override
    {
        return InstallObject(new (std::nothrow) CTracedObject(m_pSharedInfos, this, m_nMeshes++, &m_vDrawn),
                             dwCreateFlags, dwRenderFlags);
    }
    // The parts one mesh drew since the last call.
    std::vector<SDrawn> Drawn(int iMesh)
    {
        std::vector<SDrawn> v;
        for (const SDrawn& d : m_vDrawn)
            if (d.iMesh == iMesh)
                v.push_back(d);
        return v;
    }
    std::vector<int> Parts(int iMesh)
    {
        std::vector<int> v;
        for (const SDrawn& d : Drawn(iMesh))
            v.push_back(d.iPart);
        return v;
    }

    CFlowWorld* m_pWorld;
    int m_nMeshes = 0;
    std::vector<SDrawn> m_vDrawn;
};

// A kind under test whose popup queue and game end are recorded.
template <typename TLevel> class CRecordedLevel : public TLevel
{
public:
    using TLevel::TLevel;
    void PushPopupText(INT iStringIndex) override { m_vPushed.push_back(iStringIndex); }
    void CompleteGame() override { ++m_nCompleted; }
    std::vector<INT> m_vPushed;
    int m_nCompleted = 0;
};

// A level file after its common header: the definition with the objects, the base part of nStages default
// stages, then the kind's part that writePart writes.
template <typename TWrite>
std::vector<BYTE> LevelFileBytes(const std::vector<SSceneObject>& objects, size_t nStages, TWrite writePart)
{
    SElementDefinition definition;
    definition.fBackgroundWidth = 1024.0f;
    definition.fBackgroundHeight = 768.0f;
    definition.objects = objects;
    SLevelBaseFile base;
    base.stages.resize(nStages);
    std::vector<BYTE> bytes = scenetest::LevelBytes(definition, base);
    const std::vector<BYTE> part = scenetest::Bytes(writePart);
    bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A level read from such a file and made ready with Init; its scene mesh gets one quad per rectangle. Released
// before the renderer goes.
template <typename TLevel> class CDrawnLevel
{
public:
    template <typename TWrite>
    CDrawnLevel(CFlowWorld* pWorld, const std::vector<SSceneObject>& objects,
                const std::vector<scenetest::SRect>& rects, size_t nStages, TWrite writePart)
        : m_engine(pWorld), m_level(pWorld->Infos(), 1)
    {
        fixtures::CBufferStream in(LevelFileBytes(objects, nStages, writePart));
        m_bRead = m_level.ReadDefinition(&in) >= 0 && m_level.Init() >= 0;
        if (m_bRead)
            scenetest::MakeQuadMesh(m_level.m_pSceneMesh, rects);
    }
    ~CDrawnLevel() { m_level.Release(); }

    CTracingEngine m_engine;
    CRecordedLevel<TLevel> m_level;
    bool m_bRead = false;
};

// A drawn level of two stages whose second one cannot be built (its picture is not in the pack): entering that
// stage fails, entering the first one again builds it and succeeds.
template <typename TLevel> void ExpectAFailedRebuildToFailTheStageEntry(CDrawnLevel<TLevel>& drawn)
{
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    TLevel& level = drawn.m_level;
    level.m_bLoaded = 1;
    ASSERT_EQ(RESULT_OK, level.EnterStage(STAGE_ENTER_NEW));
    level.m_dwCurrentStage = 1;
    EXPECT_LT(level.EnterStage(STAGE_ENTER_NEW), 0);
    level.m_dwCurrentStage = 0;
    EXPECT_EQ(RESULT_OK, level.EnterStage(STAGE_ENTER_NEW));
}

// The world with the stand-ins, the level as its current level among three, and a scene matrix that only moves
// by (10, 20).
template <typename TLevel> class CMiniGameFixture
{
public:
    CMiniGameFixture() : m_level(m_world.Infos(), 1), m_before(m_world.Infos(), 0), m_after(m_world.Infos(), 2)
    {
        m_world.UseLevels({&m_before, &m_level, &m_after}, 1);
        m_pMenus = m_world.Own(&m_world.m_pMenus, new CPickMenus(m_world.Infos()));
        m_pHint = m_world.Own(&m_world.m_pHint, new CCountingHint(m_world.Infos()));
        m_pParticules = m_world.Own(&m_world.m_pParticules, new CRecordingParticules(m_world.Infos()));
        float* m = m_world.Data()->m_matScene;
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        m[12] = 10.0f;
        m[13] = 20.0f;
    }
    virtual ~CMiniGameFixture() = default;

    // Stage records of the level (zeroed by its AllocStages).
    void MakeStages(DWORD dwCount)
    {
        m_level.AllocStages(dwCount);
        m_level.m_dwStageCount = dwCount;
        for (DWORD i = 0; i < dwCount; ++i)
        {
            SStageBase* p = m_level.GetStage(i);
            p->leaveText = p->leaveWaitingText = {-1, 0, 0, 0};
        }
    }

    CFlowWorld m_world;
    CRecordedLevel<TLevel> m_level, m_before, m_after;
    CPickMenus* m_pMenus;
    CCountingHint* m_pHint;
    CRecordingParticules* m_pParticules;
};
} // namespace minigames
