// The scene tests' world: memory renderer, game data, logged stand-ins and fake sounds.
#include "tests/game/scene/SceneFixture.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "support/StringsFixture.h"

namespace scenetest
{
CStringsManager* MakeStrings(SSharedInfos* p, const std::vector<std::u16string>& entries)
{
    CStringsManager* pStrings = MakeStringsTable(p, entries);
    // The table is an identity map over indices 0 to 256, so symbol 65 is character 65 and text
    // passes through unchanged.
    for (DWORD i = 0; i < 257; ++i)
        pStrings->m_awSymbols[i] = WORD(i);
    return pStrings;
}

namespace
{
// Pads to eight upper-case digits, so 0 becomes "00000000" and a colour logs as "7FFFFFFF". Tests
// compare these strings exactly, so the width and case are part of the log format.
std::string Hex(DWORD v)
{
    char s[16];
    std::snprintf(s, sizeof(s), "%08X", unsigned(v));
    return s;
}
} // namespace

// The line is logged before the base draws, with the colour the object has at that moment, so a
// draw that fails still leaves its line.
HRESULT CDrawLogObject::DrawPart(DWORD dwPart)
{
    m_pEngine->Log("DrawPart " + std::to_string(dwPart) + " " + Hex(m_dwColor));
    return C3DObjectMemory::DrawPart(dwPart);
}

void CDrawLogObject::Draw()
{
    m_pEngine->Log("DrawAll " + Hex(m_dwColor));
    C3DObjectMemory::Draw();
}

// Meshes made here carry a pointer back to this engine, so their draw lines land in the engine's
// log and not in the fixture's m_log. The non-throwing new hands InstallObject a null pointer when
// memory runs out.
C3DObject* CSceneTestEngine::CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags)
{
    Log("CreateObject " + Hex(dwCreateFlags) + " " + Hex(dwRenderFlags));
    return InstallObject(new (std::nothrow) CDrawLogObject(m_pSharedInfos, this), dwCreateFlags, dwRenderFlags);
}

// A null record is logged as "waiting -2", so clearing the text leaves a line too.
void CTestWorld::SetObjectiveText(const STextRecord* pRecord)
{
    m_pLog->push_back("waiting " + std::to_string(pRecord ? pRecord->iStringIndex : -2));
}

// Only notes the wanted level and reports 0; no level is switched, so a test can check the request
// while the world stays as it was.
INT CTestWorld::RequestLevel(INT iLevel)
{
    m_pLog->push_back("request level " + std::to_string(iLevel));
    m_iRequestedLevel = iLevel;
    return 0;
}

INT CTestWorld::RequestStage(INT iStage)
{
    m_pLog->push_back("request stage " + std::to_string(iStage));
    m_iRequestedStage = iStage;
    return 0;
}

HRESULT CTestWorld::OnGameCompleted(BYTE)
{
    m_pLog->push_back("game completed");
    return RESULT_OK;
}

void CTestWorld::OpenTooltip(DWORD dwTooltip)
{
    m_pLog->push_back("open tooltip " + std::to_string(dwTooltip));
}

void CTestWorld::CloseTooltip(DWORD dwTooltip)
{
    m_pLog->push_back("close tooltip " + std::to_string(dwTooltip));
}

// Ignores the size and the bar flags and returns the value the test put in m_fFitZoom, 1.0 by
// default.
FLOAT CTestWorld::GetFitZoom(FLOAT, FLOAT, BYTE, BYTE)
{
    return m_fFitZoom;
}

// The sum is cut back to 16 bits: 65535 left plus 2 gives 1.
void CTestHint::AddHints(WORD wCount)
{
    m_pLog->push_back("hints +" + std::to_string(wCount));
    m_wHintsLeft = WORD(m_wHintsLeft + wCount);
}

void CTestHint::SetEnabled(BYTE bEnabled)
{
    m_pLog->push_back("hint enabled " + std::to_string(bEnabled));
    m_bTimerEnabled = bEnabled;
}

// The base is not called, so no hint starts. The position must not be null; %g drops trailing
// zeros, so 2.0 is logged as "2" and 1.5 as "1.5".
void CTestHint::StartHint(const vec3* pPosition, FLOAT, FLOAT, BYTE bOnTop)
{
    char s[96];
    std::snprintf(s, sizeof(s), "hint at %g %g %g top %d", pPosition->x, pPosition->y, pPosition->z, int(bOnTop));
    m_pLog->push_back(s);
}

// Neither Play nor Stop touches m_bPlaying, which is what IsPlaying returns; a test that needs a
// sound to run or to end sets that field itself.
HRESULT CFakeSound::Play()
{
    m_pLog->push_back("play " + std::to_string(m_iNumber));
    return RESULT_OK;
}

HRESULT CFakeSound::Stop()
{
    m_pLog->push_back("stop " + std::to_string(m_iNumber));
    return RESULT_OK;
}

// Replaces the whole flag word, so any other play flag is dropped, and writes no log line.
HRESULT CFakeSound::SetLoop(BYTE bLoop)
{
    m_dwPlayFlags = bLoop ? AUDIO_PLAY_LOOP : 0;
    return RESULT_OK;
}

bool CTestLevel::IsTutorialPageSkipped(INT iPage)
{
    return std::find(m_skippedPages.begin(), m_skippedPages.end(), iPage) != m_skippedPages.end();
}

// m_pLog is null until a test sets it, so levels made without a log stay silent here.
void CTestLevel::ShowTutorialText()
{
    if (m_pLog)
        m_pLog->push_back("tutorial page " + std::to_string(m_pSharedInfos->m_pGameData->m_iTutorialPage));
}

// Logs first and then returns the real zone check's answer, so the completion rule under test
// stays in force.
bool CTestZoneTooltip::CheckCompletion()
{
    m_pLog->push_back("check tooltip " + std::to_string(m_wIndex));
    return CTooltipZone::CheckCompletion();
}

CSceneWorld::CSceneWorld()
{
    m_pWorld = new CTestWorld;
    // The world and components keep pointers to m_log and m_math, which are members of the
    // fixture, so the fixture must not move while they live.
    m_pWorld->m_pLog = &m_log;
    m_p = m_pWorld->m_pSharedInfos;
    m_p->m_pMath = &m_math;
    m_p->m_iResNameOffset = 0;
    m_p->m_wVirtualWidth = m_p->m_wRealWidth = 1024;
    m_p->m_wVirtualHeight = m_p->m_wRealHeight = 768;
    m_p->m_fPointSizeMax = 10.0f;
    m_p->m_dTimeFactor = 1.0;
    m_pWorld->m_pMath = &m_math;
    // The world core may make the block itself; the fixture makes it only where it does not.
    if (!m_p->m_pGameData)
    {
        m_p->m_pGameData = new SGameData();
        // Remembers who made the block, so the destructor deletes it only when it was allocated
        // here.
        m_bOwnData = true;
    }
    m_pData = m_p->m_pGameData;
    m_pData->m_fBackgroundTextureWidth = 1024.0f;
    m_pData->m_fBackgroundTextureHeight = 768.0f;
    m_pData->m_fMaxZoomRatio = 1.0f;
    m_pData->m_fObjectsFadeOutSpeed = 0.05f;
    m_pData->m_fStarsFadeInSpeed = 0.01f;
    m_pData->m_dwSecondsPerStar = 15;
    m_pData->m_iMode = GAME_MODE_NORMAL;
    // With identity matrices a scene unit is one pixel, without zoom or pan, until a test writes
    // its own values.
    for (FLOAT* m : {m_pData->m_matScene, m_pData->m_matHud, m_pData->m_matBackground, m_pData->m_matScreen})
        m_math.MatrixIdentity(m);
    // The constant seed gives each test the same random sequence.
    InitRandom(m_p, 5489);

    m_pEngine = new CSceneTestEngine(m_p);
    m_pEngine->Load(nullptr);
    m_pWorld->m_p3DEngine = m_pEngine;

    m_pHint = new CTestHint(m_p, &m_log);
    m_pStars = new CTestStars(m_p, &m_log);
    m_pParticules = new CTestParticules(m_p, &m_log);
    m_pClock = new CSceneTimer(m_p, 0);
    m_pWorld->m_pHint = m_pHint;
    m_pWorld->m_pStars = m_pStars;
    m_pWorld->m_pParticules = m_pParticules;
    m_pWorld->m_pClock = m_pClock;
    m_pWorld->m_iLevel = 0;
}

CSceneWorld::~CSceneWorld()
{
    // All elements are released before the first one is destroyed, while the world, engine and
    // game data they were built with still exist.
    for (auto& pElement : m_elements)
        pElement->Release();
    m_elements.clear();
    // These arrays hold borrowed pointers from calloc; the elements themselves went with
    // m_elements, so only the arrays are freed and the counts zeroed.
    std::free(m_pWorld->m_ppLevels);
    std::free(m_pWorld->m_ppTooltips);
    m_pWorld->m_ppLevels = nullptr;
    m_pWorld->m_ppTooltips = nullptr;
    m_pWorld->m_dwLevelCount = m_pWorld->m_dwTooltipCount = 0;
    m_pClock->Release();
    delete m_pHint;
    delete m_pStars;
    delete m_pParticules;
    delete m_pClock;
    m_pWorld->m_pHint = nullptr;
    m_pWorld->m_pStars = nullptr;
    m_pWorld->m_pParticules = nullptr;
    m_pWorld->m_pClock = nullptr;
    m_pWorld->m_pAudioEngine = nullptr;
    m_pEngine->Unload();
    delete m_pEngine;
    m_pWorld->m_p3DEngine = nullptr;
    m_pWorld->m_pMath = nullptr;
    // m_p is the world's shared block, so the data must be deleted through it before the world
    // goes.
    if (m_bOwnData)
    {
        delete m_p->m_pGameData;
        m_p->m_pGameData = nullptr;
    }
    delete m_pWorld;
}

// An element may arrive twice, for example through SetLevels called again with the same level. A
// second unique_ptr to it would delete it twice, so duplicates are skipped. Null must not be
// passed, because the destructor calls Release on each entry.
void CSceneWorld::Own(CSceneElement* pElement)
{
    for (const auto& p : m_elements)
        if (p.get() == pElement)
            return;
    m_elements.emplace_back(pElement);
}

// A repeated call replaces the array, but levels from the earlier call stay owned until teardown.
// The extra zeroed slot leaves a null after the last level and keeps the allocation non-empty for
// an empty list.
void CSceneWorld::SetLevels(std::vector<CLevel*> levels)
{
    std::free(m_pWorld->m_ppLevels);
    m_pWorld->m_ppLevels = static_cast<CLevel**>(std::calloc(levels.size() + 1, sizeof(CLevel*)));
    for (size_t i = 0; i < levels.size(); ++i)
    {
        m_pWorld->m_ppLevels[i] = levels[i];
        Own(levels[i]);
    }
    m_pWorld->m_dwLevelCount = DWORD(levels.size());
}

void CSceneWorld::SetTooltips(std::vector<CTooltip*> tooltips)
{
    std::free(m_pWorld->m_ppTooltips);
    m_pWorld->m_ppTooltips = static_cast<CTooltip**>(std::calloc(tooltips.size() + 1, sizeof(CTooltip*)));
    for (size_t i = 0; i < tooltips.size(); ++i)
    {
        m_pWorld->m_ppTooltips[i] = tooltips[i];
        Own(tooltips[i]);
    }
    m_pWorld->m_dwTooltipCount = DWORD(tooltips.size());
}

void CSceneWorld::AddSounds(int nSounds)
{
    m_pAudio = std::make_unique<CFakeAudioEngine>(m_p);
    m_pWorld->m_pAudioEngine = m_pAudio.get();
    auto* pSounds = new CSoundsManager(m_p);
    pSounds->m_wSoundCount = WORD(nSounds);
    pSounds->m_pSoundEntries = new SSoundEntry[nSounds]();
    m_sounds.clear();
    for (int i = 0; i < nSounds; ++i)
    {
        m_sounds.push_back(std::make_unique<CFakeSound>(m_p, i, &m_log));
        // The manager's entry only borrows the sound, which m_sounds owns. Entry i holds sound
        // number i, so the log line "play 2" means entry 2.
        pSounds->m_pSoundEntries[i] = {m_sounds.back().get(), SOUND_STATE_IN_USE};
    }
    delete m_pWorld->m_pSoundsManager;
    m_pWorld->m_pSoundsManager = pSounds;
}

DWORD CSceneWorld::SoundState(int i) const
{
    return m_pWorld->m_pSoundsManager->m_pSoundEntries[i].dwState;
}

// Searches m_log only, keeping its order; an empty prefix returns every line. Draw lines are in
// the engine's own log.
std::vector<std::string> CSceneWorld::Lines(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& s : m_log)
        if (s.compare(0, prefix.size(), prefix) == 0)
            out.push_back(s);
    return out;
}

void MakeQuadMesh(C3DObject* pMesh, const std::vector<SRect>& rects)
{
    const DWORD n = DWORD(rects.size());
    pMesh->Create(n, 4 * n, 6 * n);
    pMesh->Lock();
    for (DWORD i = 0; i < n; ++i)
    {
        const SRect& r = rects[i];
        const DWORD v = 4 * i;
        pMesh->SetVertex(v, r.x0, r.y0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        pMesh->SetVertex(v + 1, r.x1, r.y0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
        pMesh->SetVertex(v + 2, r.x0, r.y1, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        pMesh->SetVertex(v + 3, r.x1, r.y1, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        // Quad 1, for example, uses vertices 4 to 7 and indices 6 to 11.
        const DWORD k = 6 * i;
        // The indices stay 0 to 3 for every quad because SetPart gets v as the part's first
        // vertex. The two triangles share the edge between corners 1 and 2.
        const DWORD aIndex[6] = {0, 1, 2, 1, 3, 2};
        for (DWORD j = 0; j < 6; ++j)
            pMesh->SetIndex(k + j, aIndex[j]);
        // An empty rectangle still takes its part, vertices and indices, so part i keeps matching
        // rectangle i; only its draw counts are 0.
        const bool bEmpty = r.x0 == r.x1;
        pMesh->SetPart(i, INT(v), 4, INT(k), bEmpty ? 0 : 6, bEmpty ? 0 : 2, 1, 0, -1);
    }
    pMesh->Unlock(1);
}

// Zeroing includes fAlpha, so even a visible object starts at alpha 0 here.
SSceneObject Object(DWORD dwKind, DWORD dwKey, DWORD dwFlags)
{
    SSceneObject o = {};
    o.dwKind = dwKind;
    o.dwKey = dwKey;
    o.dwFlags = dwFlags;
    return o;
}

std::vector<BYTE> LevelBytes(const SElementDefinition& definition, const SLevelBaseFile& level)
{
    // The order is the file's order: the definition first, then the base part, which is skipped if
    // the definition fails to write.
    return Bytes([&](CStream* s) { return WriteElementDefinition(s, definition) && WriteLevelBase(s, level); });
}
} // namespace scenetest
