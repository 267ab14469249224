// A hidden-object level in the scene tests' world, read from a file that the project's writers make: a toolbar
// of plain entries, particles that log their effects, pick shapes of rectangles and logged world calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "tests/game/scene/SceneFixture.h"

namespace hidden_test
{
using scenetest::Log;

// The list as entries {key, count} in order; every entry counts as shown.
class CListToolbar : public CToolbar
{
public:
    CListToolbar(SSharedInfos* p, Log* pLog);
    HRESULT SetLayout(INT iLayout) override;
    void Clear() override;
    void AddObject(INT iKey, WORD wLevel, WORD wImage, FLOAT fWidth, FLOAT fHeight, BYTE bAnimate) override;
    bool OnObjectFound(INT iKey, WORD wLevel, DWORD dwObject, BYTE bAnimate) override;
    BYTE FindObject(INT iKey) override;
    void HighlightObject(INT iKey) override;
    INT GetTotalCount() override;
    // "key x count" of each entry, joined by blanks.
    std::string Entries() const;

    struct SEntry
    {
        INT iKey;
        INT iCount;
    };
    std::vector<SEntry> m_entries;
    Log* m_pLog;
};

// Logs "burst x y part", "trail x y -> x y part", "pulse x y part", "stop" (with handles of its own) and
// "particles draw MASK".
class CEffectParticules : public CParticules
{
public:
    CEffectParticules(SSharedInfos* p, Log* pLog) : CParticules(p), m_pLog(pLog) {}
    HRESULT ExplodeUp(const vec3* pAt, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife, DWORD dwColor,
                      const FLOAT* pMatrix) override;
    HRESULT AddTrail(const vec3* pFrom, const vec3* pTo, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fLife,
                     DWORD dwColor, const FLOAT* pMatrix) override;
    PARTICULE_HANDLE StartPulse(const vec3* pAt, DWORD dwTexture, DWORD dwPart, DWORD dwCurve, FLOAT fPeriod,
                                BYTE bRandomPhase, DWORD dwColor, const FLOAT* pMatrix) override;
    HRESULT RemoveEmitter(PARTICULE_HANDLE hEmitter) override;
    HRESULT MoveEmitter(PARTICULE_HANDLE, const vec3*) override { return RESULT_OK; }
    void Clear() override { m_pLog->push_back("particles clear"); }
    void RenderKinds(DWORD dwMask) override { m_pLog->push_back("particles draw " + std::to_string(dwMask)); }

    Log* m_pLog;
    PARTICULE_HANDLE m_dwIssued = PARTICULE_NO_HANDLE;
};

// One object of the scene: its record and the rectangle that draws and picks it.
struct SPlaced
{
    SSceneObject object;
    scenetest::SRect rect;
};

SPlaced Placed(DWORD dwKind, DWORD dwKey, scenetest::SRect rect, DWORD dwFlags = OBJECT_VISIBLE | OBJECT_CLICKABLE);

// A base stage record of every default and a hidden-object stage in the given initial mode.
SStageBaseFile BaseStage();
SHiddenObjectsStageFile HiddenStage(DWORD dwInitialMode);

class CHiddenWorld
{
public:
    CHiddenWorld();
    ~CHiddenWorld();
    CHiddenWorld(const CHiddenWorld&) = delete;
    CHiddenWorld& operator=(const CHiddenWorld&) = delete;

    // Level 0 of a world of dwLevels levels, read from its file; the rectangles become both meshes' parts.
    CHiddenObjectsLevel* MakeLevel(const std::vector<SPlaced>& objects, const SLevelBaseFile& base,
                                   const SHiddenObjectsFile& part, DWORD dwLevels = 2,
                                   const std::vector<WORD>& order = {});
    // The file's bytes after the common header.
    static std::vector<BYTE> LevelBytes(const std::vector<SPlaced>& objects, const SLevelBaseFile& base,
                                        const SHiddenObjectsFile& part, const std::vector<WORD>& order = {});
    // A press at one point and the level's click at another.
    HRESULT Click(FLOAT fX, FLOAT fY, FLOAT fPressX, FLOAT fPressY);
    HRESULT Click(FLOAT fX, FLOAT fY) { return Click(fX, fY, fX, fY); }
    // Frames of the level's transition (a fade takes 20 of them).
    void Settle(int nFrames = 60);
    std::vector<std::string> Lines(const std::string& prefix) const { return w.Lines(prefix); }
    void ClearLog() { w.m_log.clear(); }

    scenetest::CSceneWorld w;
    CHiddenObjectsLevel* m_pLevel = nullptr;
    std::unique_ptr<CListToolbar> m_pToolbar;
    std::unique_ptr<CEffectParticules> m_pParticules;
};
} // namespace hidden_test
