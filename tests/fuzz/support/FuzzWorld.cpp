// The fuzz targets' loaded world, input parts and in-memory pack entries.
#include "fuzz/support/FuzzWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "app/Embedded.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Random.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stopwatch.h"
#include "engine/core/TimerFactor.h"
#include "engine/render/3DObject.h"
#include "engine/services/Screenshot.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileFile.h"
#include "game/ProgressRecord.h"
#include "game/ScreenState.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/scene/Level.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Seams.h"
#include "platform/win32/User.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"
#include "support/MemoryEngine.h"

namespace fs = std::filesystem;

namespace
{
// The seed of the game's generator and of the system one at the start of every input.
constexpr DWORD FUZZ_RANDOM_SEED = 1;

// The world with the profile reader's steps open, so that one level's saved records can be put back alone.
class CFuzzGameWorld : public CHiddenObjectsWorld
{
public:
    using CHiddenObjectsWorld::CountStateParts;
    using CHiddenObjectsWorld::DescribeStatePart;
    using CHiddenObjectsWorld::ReadStatePart;
    using CHiddenObjectsWorld::WriteStatePart;

    // The step of the game state (with iLevel current) that holds a level's state or progress.
    DWORD FindPart(EProfileStatePart eKind, DWORD dwIndex, INT iLevel) const
    {
        for (DWORD dwPart = 0; dwPart < CountStateParts(iLevel); ++dwPart)
        {
            const SProfileStatePart part = DescribeStatePart(dwPart);
            if (part.eKind == eKind && part.dwIndex == dwIndex)
                return dwPart;
        }
        return DWORD(-1);
    }
};

std::string g_strScratch;
// The game state after the load: [0] without a level, [1 + i] with level i current.
std::vector<std::vector<uint8_t>> g_baselines;
// Each level's own records after the load, as the world writes them: its state and its progress.
struct SLevelRecords
{
    std::vector<uint8_t> state, progress;
};
std::vector<SLevelRecords> g_levelRecords;
// Whether each hidden-object level's wobble has played, as its files left it: the wobble plays at the first entry
// into a stage and is not saved.
std::vector<BYTE> g_levelWobbleDone;
// The levels that an input's play made current.
std::set<int> g_playedLevels;
// The elements whose files were loaded before the baselines (the title screens, then the levels): an input's play
// unloads them, and a level's load follows the state it finds (its stars are placed then).
std::vector<BYTE> g_baseLoaded;
INT g_iScreenState = 0;
INT g_iMenuPage = -1;
// What the frames compute and leave for the next frame, as the load left it: the transforms (an input's first
// steps use the last frame's), the screen state before the current one and the camera's movement.
struct SFrameState
{
    FLOAT afScene[16], afHud[16], afBackground[16], afScreen[16];
    INT iPrevScreenState;
    BYTE bPointerHeld, bCameraAnimating;
    FLOAT fOverscroll, fCameraProgress;
    // The screen copy: a fade in progress holds a level switch back, and a kept copy or the spare texture as the
    // capture's target changes what the next captures do.
    FLOAT fShotAlpha;
    C3DTexture *pShotTexture, *pShotBackdrop, *pShotKept, *pShotQuadTexture;
};
SFrameState g_frameState;

[[noreturn]] void Stop(const std::string& strWhat)
{
    std::fprintf(stderr, "FuzzWorld: %s\n", strWhat.c_str());
    std::abort();
}

CBaseObject* MakeMemoryRenderer(SSharedInfos* p)
{
    return new C3DEngineMemory(p);
}

CParamStatic* MakeReader(const char* pszName)
{
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded(pszName, &nSize);
    return pText ? new CParamStatic(pText, DWORD(nSize)) : nullptr;
}

void RemoveScratch()
{
    std::error_code ec;
    if (!g_strScratch.empty())
        fs::remove_all(g_strScratch, ec);
}

std::vector<CSceneElement*> FilesOwners(CHiddenObjectsWorld* pWorld)
{
    std::vector<CSceneElement*> owners = {pWorld->m_pIntroScreen, pWorld->m_pOutroScreen};
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
        owners.push_back(pWorld->m_ppLevels[i]);
    return owners;
}

std::vector<uint8_t> SaveGameState(CHiddenObjectsWorld* pWorld, SProgressRecord* pRecord)
{
    fixtures::CBufferStream stream;
    if (pWorld->SaveProfile(&stream, pRecord) < 0)
        Stop("the world cannot save its game state");
    return stream.Bytes();
}

std::vector<uint8_t> SavePart(CFuzzGameWorld* pWorld, DWORD dwPart, INT iLevel)
{
    fixtures::CBufferStream stream;
    if (dwPart == DWORD(-1) || pWorld->WriteStatePart(&stream, dwPart, iLevel) < 0)
        Stop("the world cannot save the records of level " + std::to_string(iLevel));
    return stream.Bytes();
}

void ReadPart(CFuzzGameWorld* pWorld, const std::vector<uint8_t>& bytes, DWORD dwPart, INT iLevel)
{
    CMemoryStream stream(STREAM_READ, bytes.data(), DWORD(bytes.size()));
    if (stream.Open() < 0 || pWorld->ReadStatePart(&stream, dwPart, iLevel, PROFILE_VERSION) < 0)
        Stop("the world refuses its own records of level " + std::to_string(iLevel));
}

// Each element's files loaded, or not, as when the baselines were taken (put back after the elements' state).
void RestoreLoadedFiles(CHiddenObjectsWorld* pWorld)
{
    const std::vector<CSceneElement*> owners = FilesOwners(pWorld);
    for (size_t i = 0; i < owners.size(); ++i)
    {
        if (!owners[i] || owners[i]->m_bLoaded == g_baseLoaded[i])
            continue;
        if ((g_baseLoaded[i] ? owners[i]->LoadFiles() : owners[i]->UnloadFiles()) < 0)
            Stop("the files of an element cannot be put back as after the load");
    }
}

// A drag's inertia with no drag behind it: no coasting and no samples, and its stopwatch started at the clock's
// start. The virtual clock goes back there for each input: a stopwatch that an earlier input started later would
// find the counter below its start.
void ResetInertia(CInertiaPosition* pInertia)
{
    if (!pInertia)
        return;
    pInertia->Stop();
    std::fill(std::begin(pInertia->m_samples), std::end(pInertia->m_samples), SInertiaSample{});
    pInertia->m_bySampleCount = 0;
    pInertia->m_vLastPosition = {0.0f, 0.0f};
    if (pInertia->m_pStopwatch)
        pInertia->m_pStopwatch->Start();
}

template <typename TPopup> void FreePopups(CLinkedList* pList)
{
    for (void* p = pList->GetFirst(); p; p = pList->RemoveCurrent())
        delete static_cast<TPopup*>(p);
}

// What a level keeps from frame to frame outside its records, which the baselines do not put back: the handles of
// its sparkles (their emitters went with the particles, and a handle that finds none takes other paths than no
// handle), a hidden-object level's wobble, the mini-games' score pop-ups (whose points count when they expire) and
// MATCH3's idle time before its sparkle.
void ForgetLevelRun(CLevel* pLevel, DWORD dwLevel)
{
    if (!pLevel)
        return;
    if (pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS)
    {
        auto* pHidden = static_cast<CHiddenObjectsLevel*>(pLevel);
        pHidden->m_bWobbleDone = g_levelWobbleDone.at(dwLevel);
        pHidden->m_fWobble = 0.0f;
        for (DWORD i = 0; i < pLevel->m_dwStageCount; ++i)
        {
            auto* pStage = static_cast<SHiddenObjectsStage*>(pLevel->GetStage(i));
            if (pStage && pStage->pSparkleEmitters)
                std::fill(pStage->pSparkleEmitters, pStage->pSparkleEmitters + pHidden->m_dwObjectCount,
                          PARTICULE_NO_HANDLE);
        }
    }
    else if (pLevel->m_dwType == ELEMENT_TYPE_MATCH3)
    {
        auto* pMatch3 = static_cast<CMatch3Level*>(pLevel);
        pMatch3->m_hSparkle = PARTICULE_NO_HANDLE;
        pMatch3->m_fIdleFrames = 0.0f;
        FreePopups<SMatch3Popup>(&pMatch3->m_listPopups);
    }
    else if (pLevel->m_dwType == ELEMENT_TYPE_SHOOT)
        FreePopups<SShootPopup>(&static_cast<CShootLevel*>(pLevel)->m_listPopups);
}

// The frame state from the world into g_frameState (bTake), or back.
void CopyFrameState(CHiddenObjectsWorld* pWorld, bool bTake)
{
    SGameData* d = pWorld->GameData();
    SFrameState& f = g_frameState;
    const auto Copy = [bTake](auto& world, auto& kept)
    {
        static_assert(sizeof(world) == sizeof(kept));
        if (bTake)
            std::memcpy(&kept, &world, sizeof(kept));
        else
            std::memcpy(&world, &kept, sizeof(kept));
    };
    Copy(d->m_matScene, f.afScene);
    Copy(d->m_matHud, f.afHud);
    Copy(d->m_matBackground, f.afBackground);
    Copy(d->m_matScreen, f.afScreen);
    Copy(pWorld->m_iPrevScreenState, f.iPrevScreenState);
    Copy(pWorld->m_bPointerHeld, f.bPointerHeld);
    Copy(pWorld->m_bCameraAnimating, f.bCameraAnimating);
    Copy(pWorld->m_fOverscroll, f.fOverscroll);
    Copy(pWorld->m_fCameraProgress, f.fCameraProgress);
    CScreenshot* pShot = pWorld->m_pScreenshot;
    if (!pShot)
        return;
    if (bTake)
    {
        f.pShotTexture = pShot->m_pTexture;
        f.pShotQuadTexture = pShot->m_pQuad ? pShot->m_pQuad->GetPartTexture(0, 0) : nullptr;
    }
    else if (pShot->m_pTexture != f.pShotTexture)
    {
        // The captures went to the spare texture, which the first kept copy made.
        if (pShot->m_pSpareTexture != f.pShotTexture)
            Stop("the screen copy's textures were remade");
        std::swap(pShot->m_pTexture, pShot->m_pSpareTexture);
    }
    Copy(pShot->m_fAlpha, f.fShotAlpha);
    Copy(pShot->m_pBackdrop, f.pShotBackdrop);
    Copy(pShot->m_pKept, f.pShotKept);
    if (!bTake && pShot->m_pQuad && pShot->m_pQuad->GetPartTexture(0, 0) != f.pShotQuadTexture)
        pShot->m_pQuad->SetTexture(f.pShotQuadTexture, 0);
}

// The clock, the frame timer, both generators, what reads the clock and what the frames leave for the next one as at
// the start of every input, and no particles: what a run does then depends only on the input.
void ResetRunState(CHiddenObjectsWorld* pWorld)
{
    LayerSetVirtualClock(true);
    SSharedInfos* p = pWorld->m_pSharedInfos;
    if (p->m_pTimerFactor)
        p->m_pTimerFactor->Init();
    InitRandom(p, FUZZ_RANDOM_SEED);
    SeedSystemRandom(FUZZ_RANDOM_SEED);
    ResetInertia(pWorld->m_pGameInertia);
    ResetInertia(pWorld->m_pCreditsInertia);
    if (pWorld->m_pToolbar)
    {
        // A press on the list that an input did not release holds the list dragged.
        pWorld->m_pToolbar->m_bDragging = 0;
        ResetInertia(pWorld->m_pToolbar->m_pListInertia);
    }
    CopyFrameState(pWorld, false);
    ClearFuzzParticles(pWorld);
}

// A game of the normal mode in profile 0, begun and saved as the world left it after its load, with every level's
// files loaded: an input's play then loads none with the state it brings, and the files stay loaded from input to
// input.
void TakeBaselines(CHiddenObjectsWorld* pWorld)
{
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
        if (!pWorld->m_ppLevels[i]->m_bLoaded && pWorld->m_ppLevels[i]->LoadFiles() < 0)
            Stop("the files of level " + std::to_string(i) + " do not load");
    for (CSceneElement* pOwner : FilesOwners(pWorld))
        g_baseLoaded.push_back(pOwner ? pOwner->m_bLoaded : 0);
    CopyFrameState(pWorld, true);
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
    {
        CLevel* pLevel = pWorld->m_ppLevels[i];
        const bool bHidden = pLevel && pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS;
        g_levelWobbleDone.push_back(bHidden ? static_cast<CHiddenObjectsLevel*>(pLevel)->m_bWobbleDone : 0);
    }
    SGameData* d = pWorld->GameData();
    d->m_iMode = GAME_MODE_NORMAL;
    d->m_byProfile = 0;
    SProgressRecord* pRecord = FuzzRecord(pWorld);
    ResetProgressRecord(pRecord, pWorld->m_dwLevelCount);
    pRecord->m_bUsed = 1;
    g_iScreenState = pWorld->m_iScreenState;
    g_iMenuPage = pWorld->m_pMenus->m_nCurrentPage;
    g_baselines.push_back(SaveGameState(pWorld, pRecord));
    CFuzzGameWorld* w = static_cast<CFuzzGameWorld*>(pWorld);
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
    {
        pWorld->m_iLevel = INT(i);
        g_baselines.push_back(SaveGameState(pWorld, pRecord));
        g_levelRecords.push_back({SavePart(w, w->FindPart(PROFILE_PART_LEVEL_STATE, i, INT(i)), INT(i)),
                                  SavePart(w, w->FindPart(PROFILE_PART_LEVEL_PROGRESS, 0, INT(i)), INT(i))});
    }
    pWorld->m_iLevel = -1;
}

CHiddenObjectsWorld* LoadWorld()
{
    // The same settings for every run: the virtual clock, no dialogs, no sound device.
    setenv("BRANNOC_VIRTUAL_CLOCK", "1", 1);
    setenv("BRANNOC_NONINTERACTIVE", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const char* pszTemp = getenv("TMPDIR");
    std::string strTemplate = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/brannoc-fuzz-XXXXXX";
    if (!mkdtemp(strTemplate.data()))
        Stop("cannot make a scratch folder under " + strTemplate);
    g_strScratch = strTemplate;
    std::atexit(RemoveScratch);
    std::error_code ec;
    fs::create_directories(g_strScratch + "/user", ec);
    setenv("APPDATA", (g_strScratch + "/user").c_str(), 1);

    const std::string strData = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/";
    const std::u16string pack = Utf8ToUtf16(strData + "Brannoc_full_Win32.pak");
    const std::u16string data = Utf8ToUtf16(strData);
    const std::u16string log = Utf8ToUtf16(g_strScratch + "/world.log");
    if (!fs::exists(strData + "Brannoc_full_Win32.pak"))
        Stop("no demo data in " + strData + " (build the content first)");

    // The readers live as long as the world, that is to the end of the process.
    static std::unique_ptr<CParamStatic> s_pEngine(MakeReader("engine.params.txt"));
    static std::unique_ptr<CParamStatic> s_pGame(MakeReader("game.params.txt"));
    if (!s_pEngine || !s_pGame)
        Stop("no built-in parameter texts");
    CHiddenObjectsWorld* pWorld = new CFuzzGameWorld();
    pWorld->m_bForceCharsetFont = 1;
    pWorld->m_iPlatform = 0;
    SSharedInfos* p = pWorld->m_pSharedInfos;
    if (!p->m_pGameData ||
        pWorld->SetParameters(s_pEngine.get(), s_pGame.get(), nullptr, pack.c_str(), 0, FindPackerEntry, log.c_str()) <
            0 ||
        RegisterModuleWithDesc(p, MODULE_RENDERER, MODULE_ID_RENDERER_GL, MakeMemoryRenderer) < 0 ||
        RegisterNetworkWin32(pWorld) < 0 || ValidPlatform(MODULE_ID_RENDERER_GL, 0, 0, MODULE_ID_NETWORK_OS, p) < 0)
        Stop("cannot set up the world");
    pWorld->LoadOptions(u"Brannoc");
    if (pWorld->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, data.c_str(), 0xFFFF, 0xFFFF) < 0)
        Stop("the world's load failed on " + strData);
    TakeBaselines(pWorld);
    ResetRunState(pWorld);
    return pWorld;
}
} // namespace

CHiddenObjectsWorld* FuzzWorld()
{
    static CHiddenObjectsWorld* s_pWorld = LoadWorld();
    return s_pWorld;
}

SProgressRecord* FuzzRecord(CHiddenObjectsWorld* pWorld)
{
    return &pWorld->GameData()->m_records[GAME_MODE_NORMAL][0];
}

const std::vector<uint8_t>& FuzzBaseline(int iLevel)
{
    FuzzWorld();
    const size_t i = size_t(iLevel + 1);
    if (i >= g_baselines.size())
        Stop("no baseline of level " + std::to_string(iLevel));
    return g_baselines[i];
}

void RestoreFuzzGame(CHiddenObjectsWorld* pWorld, int iLoadedLevel)
{
    // Each level whose progress the input read or played is put back with its baseline, then the world without a
    // level.
    g_playedLevels.insert(iLoadedLevel);
    g_playedLevels.insert(pWorld->m_iLevel);
    g_playedLevels.insert(-1);
    for (auto it = g_playedLevels.rbegin(); it != g_playedLevels.rend(); ++it)
    {
        const int iLevel = *it;
        if (iLevel < -1 || iLevel >= int(pWorld->m_dwLevelCount))
            continue;
        const std::vector<uint8_t>& save = FuzzBaseline(iLevel);
        CMemoryStream stream(STREAM_READ, save.data(), DWORD(save.size()));
        if (stream.Open() < 0 || pWorld->LoadProfile(&stream, FuzzRecord(pWorld), 1, 1) < 0)
            Stop("the world refuses its own save of level " + std::to_string(iLevel));
    }
    g_playedLevels.clear();
    RestoreLoadedFiles(pWorld);
    pWorld->m_iRequestedLevel = pWorld->m_iRequestedStage = -1;
    pWorld->GameData()->m_iMode = GAME_MODE_NORMAL;
    pWorld->SetScreenState(g_iScreenState, 0);
    pWorld->m_iPendingScreenState = eScreenNone;
    if (pWorld->m_pMenus->m_nCurrentPage != g_iMenuPage)
        pWorld->m_pMenus->ShowPage(g_iMenuPage);
    ClearFuzzParticles(pWorld);
}

void RestoreFuzzLevel(CHiddenObjectsWorld* pWorld, int iLevel)
{
    CFuzzGameWorld* w = static_cast<CFuzzGameWorld*>(pWorld);
    const SLevelRecords& r = g_levelRecords.at(size_t(iLevel));
    ReadPart(w, r.state, w->FindPart(PROFILE_PART_LEVEL_STATE, DWORD(iLevel), iLevel), iLevel);
    ReadPart(w, r.progress, w->FindPart(PROFILE_PART_LEVEL_PROGRESS, 0, iLevel), iLevel);
    ClearFuzzParticles(pWorld);
}

void ClearFuzzParticles(CHiddenObjectsWorld* pWorld)
{
    // A level's progress read makes its sparkles: none are left for the next input, nor what the levels kept of
    // them and of their play.
    if (pWorld->m_pParticules)
        pWorld->m_pParticules->Clear();
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
        ForgetLevelRun(pWorld->m_ppLevels[i], i);
}

void PlayFuzzGame(CHiddenObjectsWorld* pWorld, int nFrames, const uint8_t* pClicks, size_t nClickBytes)
{
    if (pWorld->m_iLevel < 0)
        return;
    pWorld->RequestLevel(pWorld->m_iLevel);
    if (pWorld->EnterLevel(pWorld->m_iRequestedLevel) < 0)
    {
        pWorld->m_iRequestedLevel = pWorld->m_iRequestedStage = -1;
        return;
    }
    g_playedLevels.insert(pWorld->m_iLevel);
    RunFuzzFrames(pWorld, eScreenPlay, nFrames);
    const SSharedInfos* p = pWorld->m_pSharedInfos;
    for (size_t i = 0; i < FUZZ_CLICKS && pClicks && nClickBytes >= 4 * (i + 1); ++i)
    {
        const BYTE* pAt = pClicks + 4 * i;
        const WORD wX = WORD(LoadU16(pAt) % p->m_wVirtualWidth), wY = WORD(LoadU16(pAt + 2) % p->m_wVirtualHeight);
        for (UINT uMessage : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)})
        {
            const SWorldMessage message = {nullptr, uMessage, uMessage == WM_LBUTTONDOWN ? MK_LBUTTON : 0u,
                                           MAKELPARAM(wX, wY)};
            pWorld->OnMessage(&message);
            RunFuzzFrames(pWorld, pWorld->m_iScreenState, 1);
        }
    }
}

void RunFuzzFrames(CHiddenObjectsWorld* pWorld, int iScreenState, int nFrames)
{
    if (pWorld->m_iScreenState != iScreenState)
        pWorld->SetScreenState(iScreenState, 0);
    pWorld->m_pSharedInfos->m_bFocused = 1;
    for (int i = 0; i < nFrames; ++i)
    {
        Sleep(33);
        const HRESULT hr = pWorld->RunFrame();
        g_playedLevels.insert(pWorld->m_iLevel);
        if (hr < 0)
            break;
    }
}

void EndFuzzInput()
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    auto* pEngine = static_cast<C3DEngineMemory*>(pWorld->m_p3DEngine);
    if (pEngine->m_dwOutOfRange)
        Stop("a draw reached past a vertex array or an index store");
    pEngine->m_vLog.clear();
    ResetRunState(pWorld);
}

std::vector<std::vector<uint8_t>> SplitFuzzInput(const uint8_t* pData, size_t nSize, size_t nParts)
{
    std::vector<std::vector<uint8_t>> parts(nParts);
    const size_t nMarker = sizeof(FUZZ_PART_MARKER) - 1;
    const uint8_t* pEnd = pData + nSize;
    for (size_t i = 0; i < nParts && pData; ++i)
    {
        const uint8_t* pCut = pEnd;
        if (i + 1 < nParts)
        {
            pCut = static_cast<const uint8_t*>(memmem(pData, size_t(pEnd - pData), FUZZ_PART_MARKER, nMarker));
            if (!pCut)
                pCut = pEnd;
        }
        parts[i].assign(pData, pCut);
        if (pCut == pEnd)
            break;
        pData = pCut + nMarker;
    }
    return parts;
}

std::vector<uint8_t> JoinFuzzParts(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out.insert(out.end(), FUZZ_PART_MARKER, FUZZ_PART_MARKER + sizeof(FUZZ_PART_MARKER) - 1);
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

CFuzzPackEntries::CFuzzPackEntries(CHiddenObjectsWorld* pWorld, std::vector<SPackWriterEntry> entries)
    : m_pWorld(pWorld), m_previous(pWorld->m_packerExternal)
{
    std::erase_if(entries, [](const SPackWriterEntry& e) { return e.data.empty(); });
    std::string strError;
    if (entries.empty() || !BuildPack(entries, &m_vPack, &strError))
        return;
    SPackerFile& packer = m_pWorld->m_packerExternal;
    packer = {};
    packer.pFile = fmemopen(m_vPack.data(), m_vPack.size(), "rb");
    if (!packer.pFile)
        Stop("cannot open a pack in memory");
}

CFuzzPackEntries::~CFuzzPackEntries()
{
    SPackerFile& packer = m_pWorld->m_packerExternal;
    if (packer.pFile && packer.pFile != m_previous.pFile)
        std::fclose(packer.pFile);
    packer = m_previous;
}

SPackerFile* CFuzzPackEntries::Packer() const
{
    return &m_pWorld->m_packerExternal;
}

std::string FuzzTableName(CHiddenObjectsWorld* pWorld, const char16_t* pszPart)
{
    WCHAR szName[MAX_PATH];
    FormatString(szName, MAX_PATH, u"strings/_strings.%s%s%s",
                 g_aStringsLanguages[pWorld->m_pStringsManager->m_iLanguage].pszCode, pszPart,
                 pWorld->m_iFontType == STRINGS_MODE_INDEXED ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw");
    return Utf16ToUtf8(szName);
}

std::vector<uint8_t> ReadMainPackEntry(CHiddenObjectsWorld* pWorld, const char16_t* pszName)
{
    SPackerFile* pPacker = &pWorld->m_pSharedInfos->m_packer;
    std::vector<uint8_t> data;
    if (FindPackerEntry(pszName, pPacker) < 0)
        return data;
    data.resize(pPacker->dwEntrySize);
    CPackerStream stream(STREAM_READ, pPacker);
    if (stream.Open() < 0 || (!data.empty() && !stream.Read(data.data(), 1, DWORD(data.size()))))
        data.clear();
    stream.Close();
    return data;
}
