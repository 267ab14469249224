// A game world for the scene-element tests: the memory renderer, a zeroed game-data block, stand-ins of the HUD
// components and the world operations the elements call, and fake sounds; every call of interest is logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSound.h"
#include "engine/core/3DMath.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/scene/Level.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "tests/support/BufferStream.h"
#include "tests/support/MemoryEngine.h"

namespace scenetest
{
using Log = std::vector<std::string>;

// A strings table of the given entries, every symbol its own character; the caller owns it.
CStringsManager* MakeStrings(SSharedInfos* p, const std::vector<std::u16string>& entries);

// Logs every part it draws with the colour it draws it in.
class CDrawLogObject : public C3DObjectMemory
{
public:
    using C3DObjectMemory::C3DObjectMemory;
    HRESULT DrawPart(DWORD dwPart) override;
    void Draw() override;
};

class CSceneTestEngine : public C3DEngineMemory
{
public:
    using C3DEngineMemory::C3DEngineMemory;
    C3DObject* CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags) override;
};

class CTestWorld : public CHiddenObjectsWorld
{
public:
    void SetObjectiveText(const STextRecord* pRecord) override;
    INT RequestLevel(INT iLevel) override;
    INT RequestStage(INT iStage) override;
    HRESULT OnGameCompleted(BYTE bNoSave) override;
    void OpenTooltip(DWORD dwTooltip) override;
    void CloseTooltip(DWORD dwTooltip) override;
    FLOAT GetFitZoom(FLOAT fWidth, FLOAT fHeight, BYTE bIgnoreBar, BYTE bIgnoreMenubar) override;

    Log* m_pLog = nullptr;
    FLOAT m_fFitZoom = 1.0f;
};

class CTestHint : public CHint
{
public:
    CTestHint(SSharedInfos* p, Log* pLog) : CHint(p), m_pLog(pLog) {}
    void AddHints(WORD wCount) override;
    void SetEnabled(BYTE bEnabled) override;
    void StartHint(const vec3* pPosition, FLOAT fParallaxX, FLOAT fParallaxY, BYTE bOnTop) override;
    Log* m_pLog;
};

class CTestStars : public CStars
{
public:
    CTestStars(SSharedInfos* p, Log* pLog) : CStars(p), m_pLog(pLog) {}
    void PlayStarSound() override { m_pLog->push_back("star sound"); }
    Log* m_pLog;
};

class CTestParticules : public CParticules
{
public:
    CTestParticules(SSharedInfos* p, Log* pLog) : CParticules(p), m_pLog(pLog) {}
    void Clear() override { m_pLog->push_back("particles clear"); }
    BYTE IsTrailListEmpty() override { return m_bTrailsEmpty; }
    Log* m_pLog;
    BYTE m_bTrailsEmpty = 1;
};

class CFakeAudioEngine : public CAudioEngine
{
public:
    using CAudioEngine::CAudioEngine;
    CAudioSound* CreateSound(DWORD, DWORD) override { return nullptr; }
    HRESULT DestroySound(CAudioSound*) override { return RESULT_OK; }
};

// A sound that logs "play N" and "stop N".
class CFakeSound : public CAudioSound
{
public:
    CFakeSound(SSharedInfos* p, int iNumber, Log* pLog) : CAudioSound(p, 0, 0), m_iNumber(iNumber), m_pLog(pLog) {}
    HRESULT Play() override;
    HRESULT Stop() override;
    HRESULT Pause() override { return RESULT_OK; }
    FLOAT GetSpeed() override { return 1.0f; }
    HRESULT SetSpeed(FLOAT) override { return RESULT_OK; }
    FLOAT GetPan() override { return 0.0f; }
    HRESULT SetPan(FLOAT) override { return RESULT_OK; }
    FLOAT GetVolume() override { return 1.0f; }
    HRESULT SetVolume(FLOAT) override { return RESULT_OK; }
    HRESULT SetLoop(BYTE bLoop) override;
    BYTE IsPlaying() override { return m_bPlaying; }
    HRESULT SetPosition(DWORD) override { return RESULT_OK; }
    HRESULT Rewind() override { return RESULT_OK; }
    HRESULT SetPosition3D(FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT SetVelocity3D(FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT LoadFromAddress(const void*, DWORD, const WCHAR*) override { return RESULT_OK; }
    HRESULT LoadFromPacker(SPackerFile*) override { return RESULT_OK; }
    HRESULT LoadFromFile(const WCHAR*, BYTE) override { return RESULT_OK; }

    int m_iNumber;
    Log* m_pLog;
    BYTE m_bPlaying = 0;
};

// A level kind whose stage records are the base records.
class CTestLevel : public CLevel
{
public:
    CTestLevel(SSharedInfos* p, WORD wIndex, DWORD dwType = ELEMENT_TYPE_HIDDEN_OBJECTS) : CLevel(p, wIndex)
    {
        m_dwType = dwType;
    }
    HRESULT AllocStages(DWORD dwCount) override { return AllocStageRecords(dwCount, sizeof(SStageBase)); }
    bool HasNoStars() override { return m_bNoStars; }
    bool StarsIgnoreClock() override { return m_bStarsIgnoreClock; }
    bool IsTutorialPageSkipped(INT iPage) override;
    INT GetFirstTutorialPage() override { return m_iFirstPage; }
    INT GetLastTutorialPage() override { return m_iLastPage; }
    void ShowTutorialText() override;
    using CLevel::LevelHasStars;

    bool m_bNoStars = false;
    bool m_bStarsIgnoreClock = false;
    INT m_iFirstPage = 0, m_iLastPage = 0;
    std::vector<INT> m_skippedPages;
    Log* m_pLog = nullptr;
};

// A zone tooltip that logs its completion checks.
class CTestZoneTooltip : public CTooltipZone
{
public:
    CTestZoneTooltip(SSharedInfos* p, WORD wIndex, Log* pLog) : CTooltipZone(p, wIndex), m_pLog(pLog) {}
    bool CheckCompletion() override;
    Log* m_pLog;
};

// The world, its data and components for one test; the levels and tooltips handed to it are the fixture's.
class CSceneWorld
{
public:
    CSceneWorld();
    ~CSceneWorld();
    CSceneWorld(const CSceneWorld&) = delete;
    CSceneWorld& operator=(const CSceneWorld&) = delete;

    // The fixture owns every element handed to it once.
    void Own(CSceneElement* pElement);
    void SetLevels(std::vector<CLevel*> levels);
    void SetTooltips(std::vector<CTooltip*> tooltips);
    // A sounds manager with nSounds fake sounds, each in use, and an audio engine.
    void AddSounds(int nSounds);
    // The entries' states, for the "state 3" checks.
    DWORD SoundState(int i) const;
    // Log lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;

    Log m_log;
    CTestWorld* m_pWorld;
    SSharedInfos* m_p;
    SGameData* m_pData;
    CSceneTestEngine* m_pEngine;
    CTestHint* m_pHint;
    CTestStars* m_pStars;
    CTestParticules* m_pParticules;
    CSceneTimer* m_pClock;
    std::vector<std::unique_ptr<CSceneElement>> m_elements;
    std::vector<std::unique_ptr<CFakeSound>> m_sounds;

private:
    C3DMath m_math;
    bool m_bOwnData = false;
    std::unique_ptr<CFakeAudioEngine> m_pAudio;
};

// A quad per rectangle (x0, y0, x1, y1) in one part each, triangle lists, with texture coordinates 0 to 1
// across each quad (v growing downwards). A rectangle with x0 == x1 gets an empty draw range.
struct SRect
{
    float x0, y0, x1, y1;
};
void MakeQuadMesh(C3DObject* pMesh, const std::vector<SRect>& rects);

// An object of a definition: kind, key, flags; the rest zero, parallax 0.
SSceneObject Object(DWORD dwKind, DWORD dwKey = 0, DWORD dwFlags = OBJECT_VISIBLE | OBJECT_CLICKABLE);

// The bytes of a file written by a writer function.
template <typename F> std::vector<BYTE> Bytes(F write)
{
    fixtures::CBufferStream stream;
    write(&stream);
    return stream.Bytes();
}

// A level file's bytes after its common header: the definition and the base part.
std::vector<BYTE> LevelBytes(const SElementDefinition& definition, const SLevelBaseFile& level);
} // namespace scenetest
