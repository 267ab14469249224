// A hidden-object scene in play and a level switch, measured inside the program itself on each renderer, against
// floors measured in the same run:
// - a frame of the first level in play (update, drawing, present), against a bare SDL2 + OpenGL program drawing
//   the level's scene model (the same textured quads with the same pictures) with plain OpenGL;
// - the Direct3D 8 renderer's frame against the OpenGL renderer's;
// - a level switch (`EnterLevel` of the largest level: its models and pictures), against reading the same pack
//   entries and decoding the pictures with libpng alone.
// The program runs its own start-up through the entry, once per renderer; its world, made here, drives itself from
// the logos through the menu's new game and the texts to the play of the first level, and runs the benchmarks from
// its update once the scene has settled (each timed frame is a whole frame of the world, as the loop runs it).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Entry.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/services/Screenshot.h"
#include "frontend/Background.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/scene/Level.h"
#include "platform/win32/Win32.h"
#include "support/GameProcess.h"
#include "support/LevelFiles.h"
#include "support/FloorWindow.h"
#include "support/Ratios.h"

namespace
{
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr int FRAMES = 300;        // timed frames of one run
constexpr int RUNS = 9;            // runs of each benchmark, interleaved at random
constexpr int SWITCHES = 5;        // level entries of one run
constexpr int SETTLE_FRAMES = 120; // frames of play before the measures: the entry's fades and bursts are over
constexpr int FRAME_LIMIT = 20000; // a program that never reaches the scene gives up
constexpr INT SCENE_LEVEL = 0;

CBenchPasses g_passes;
std::vector<SLevelFiles> g_levels;
const SLevelFiles* g_pLargest = nullptr;
std::string g_strError; // why a program run gave up

void Timed(benchmark::internal::Benchmark* b, int iIterations)
{
    b->Iterations(iIterations)
        ->Repetitions(RUNS)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
}

// ---- The program's world, driving itself to the scene.

class CBenchWorld : public CHiddenObjectsWorld
{
public:
    explicit CBenchWorld(const char* pszRenderer) : m_pszRenderer(pszRenderer) {}

    HRESULT Update() override
    {
        if (!m_bMeasuring && !m_bDone)
            Drive();
        return CHiddenObjectsWorld::Update();
    }

private:
    void Key(UINT uMsg)
    {
        const SWorldMessage message = {m_pSharedInfos->m_hWnd, uMsg, VK_RETURN, 1};
        OnMessage(&message);
    }

    void GiveUp(const std::string& strWhy)
    {
        g_strError = strWhy;
        m_bDone = true;
        PostQuitMessage(0);
    }

    void Drive()
    {
        SGameData* pData = m_pSharedInfos->m_pGameData;
        if (++m_iFrames > FRAME_LIMIT)
            return GiveUp("the scene was never reached");
        const bool bFading = m_pScreenshot && m_pScreenshot->m_fAlpha != 0.0f;
        // The tutorial pages are taken as seen: the scene is measured without them.
        for (BYTE& bSeen : pData->m_records[GAME_MODE_NORMAL][pData->m_byProfile].m_bTutorialSeen)
            bSeen = 1;
        switch (m_iScreenState)
        {
        case eScreenLogo1:
        case eScreenLogo2:
        case eScreenLogo3:
        case eScreenLogo4:
            if (m_pBackground)
                m_pBackground->SkipLogo();
            break;
        case eScreenMainMenu:
            if (!m_bStarted && !bFading && m_iPendingScreenState == 0)
            {
                m_bStarted = true;
                if (StartNewGame(GAME_MODE_NORMAL) < 0)
                    return GiveUp("no new game (is the virgin profile in the pack?)");
            }
            break;
        case eScreenEndText:
        case eScreenIntroText:
        case eScreenInGameText:
        case eScreenObjectiveText:
            // Return pages the dialog texts on.
            Key(m_iFrames % 2 ? WM_KEYDOWN : WM_KEYUP);
            break;
        case eScreenPlay:
            if (m_iLevel == SCENE_LEVEL && m_iPendingScreenState == 0 && !bFading && ++m_iPlayFrames >= SETTLE_FRAMES)
                Measure();
            break;
        default:
            break;
        }
    }

    void Measure()
    {
        m_bMeasuring = true;
        const std::string strRenderer = m_pszRenderer;
        Timed(benchmark::RegisterBenchmark(("SceneFrames/" + strRenderer).c_str(),
                                           [this](benchmark::State& state)
                                           {
                                               for (int i = 0; i < 30; ++i)
                                                   RunFrame();
                                               for (auto _ : state)
                                                   RunFrame();
                                           }),
              FRAMES);
        if (g_pLargest)
            Timed(benchmark::RegisterBenchmark(("LevelSwitch/" + strRenderer).c_str(),
                                               [this](benchmark::State& state) { SwitchLevels(state); }),
                  SWITCHES);
        g_passes.RunPass();
        m_bMeasuring = false;
        m_bDone = true;
        PostQuitMessage(0);
    }

    // Enters the largest level again and again; its files go between the entries, untimed. Outside a mode the
    // entry saves nothing: only the level's models and pictures are loaded.
    void SwitchLevels(benchmark::State& state)
    {
        SGameData* pData = m_pSharedInfos->m_pGameData;
        const INT iMode = pData->m_iMode;
        pData->m_iMode = GAME_MODE_NONE;
        const INT iLevel = g_pLargest->iLevel;
        auto Leave = [this]()
        {
            if (CLevel* pLevel = CurrentLevel())
                if (pLevel->m_bLoaded)
                    pLevel->UnloadFiles();
        };
        if (EnterLevel(iLevel) < 0)
            state.SkipWithError("the level cannot be entered");
        for (auto _ : state)
        {
            state.PauseTiming();
            Leave();
            state.ResumeTiming();
            if (EnterLevel(iLevel) < 0)
            {
                state.SkipWithError("the level cannot be entered");
                break;
            }
        }
        Leave();
        pData->m_iMode = iMode;
    }

    const char* m_pszRenderer;
    int m_iFrames = 0;
    int m_iPlayFrames = 0;
    bool m_bStarted = false;
    bool m_bMeasuring = false;
    bool m_bDone = false;
};

const char* g_pszRenderer = nullptr;

CManagedWorld* MakeBenchWorld()
{
    CBenchWorld* pWorld = new (std::nothrow) CBenchWorld(g_pszRenderer);
    if (pWorld && !pWorld->m_pSharedInfos->m_pGameData)
    {
        delete pWorld;
        return nullptr;
    }
    return pWorld;
}

// The program in this process, on the demo data, in a folder of its own.
bool RunProgram(const char* pszName, const char* pszRenderer)
{
    const std::string strFolder = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/scene-" + pszName;
    if (!PrepareGameFolder(strFolder, BuildDataFolder()))
    {
        std::fprintf(stderr, "cannot prepare %s\n", strFolder.c_str());
        return false;
    }
    char szOld[4096];
    if (!getcwd(szOld, sizeof(szOld)) || chdir(strFolder.c_str()) != 0)
        return false;
    setenv("APPDATA", (strFolder + "/user").c_str(), 1);
    setenv("BRANNOC_RENDERER", pszName, 1);
    // The program's sounds need no device here.
    setenv("ALSOFT_DRIVERS", "null", 0);
    g_pszRenderer = pszRenderer;
    g_strError.clear();
    SetWorldMaker(MakeBenchWorld);
    std::u16string strLine = u"x";
    const int iResult = wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), SW_SHOW);
    SetWorldMaker(nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    const bool bOk = chdir(szOld) == 0 && iResult == 0 && g_strError.empty();
    if (!bOk)
        std::fprintf(stderr, "the %s program run failed: %s\n", pszRenderer,
                     g_strError.empty() ? "the program ended with an error" : g_strError.c_str());
    return bOk;
}

// ---- The floors.

// The first level's scene model drawn by plain OpenGL: every part a textured, blended draw of its triangles with
// its own picture, the model's bounds filling the window.
struct SBareScene
{
    SFloorWindow window;
    std::vector<GLuint> textures; // one per part, 0 for none
    std::vector<SFloorVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<SDrawPart> parts;

    ~SBareScene()
    {
        if (window.hContext)
        {
            for (GLuint u : textures)
                if (u)
                    glDeleteTextures(1, &u);
        }
    }

    const char* Start(const CPackIndex& pack)
    {
        std::vector<uint8_t> data;
        SSharedInfos infos{};
        C3DMeshLoader loader(&infos);
        const std::string strModel = "_raw.full.Win32/_level_" + std::to_string(SCENE_LEVEL) + ".obj.3dx";
        if (!pack.Read(strModel, &data) || loader.LoadFromAddress(data.data(), DWORD(data.size()), u"model.3dx") < 0)
            return "cannot read the scene model";
        const SMeshData& mesh = *loader.m_pData;
        float fMinX = 1e30f, fMinY = 1e30f, fMaxX = -1e30f, fMaxY = -1e30f;
        for (DWORD i = 0; i < mesh.m_dwVertexCount; ++i)
        {
            SFloorVertex v = {mesh.m_pPositions[i * 3], mesh.m_pPositions[i * 3 + 1], 0.0f, 0xFFFFFFFF, 0, 0};
            if (mesh.m_pTexCoords)
            {
                v.u = mesh.m_pTexCoords[i * 2];
                v.v = mesh.m_pTexCoords[i * 2 + 1];
            }
            fMinX = std::min(fMinX, v.x), fMaxX = std::max(fMaxX, v.x);
            fMinY = std::min(fMinY, v.y), fMaxY = std::max(fMaxY, v.y);
            vertices.push_back(v);
        }
        indices.assign(mesh.m_pIndices, mesh.m_pIndices + mesh.m_dwIndexCount);
        parts.assign(mesh.m_pParts, mesh.m_pParts + mesh.m_dwPartCount);

        if (const char* pszError = window.Open("scene floor", SCREEN_WIDTH, SCREEN_HEIGHT))
            return pszError;
        if (!glDrawElementsBaseVertex)
            return "cannot load the OpenGL entry points";
        // One texture per distinct picture, shared by the parts that name it.
        std::vector<std::pair<std::string, GLuint>> loaded;
        for (DWORD i = 0; i < mesh.m_dwPartCount; ++i)
        {
            const char* pszName = mesh.m_pTextureNames ? mesh.m_pTextureNames + size_t(i) * MESH_NAME_SIZE : "";
            GLuint uTexture = 0;
            for (const auto& entry : loaded)
                if (entry.first == pszName)
                    uTexture = entry.second;
            SDecodedPicture picture;
            if (!uTexture && pszName[0])
            {
                if (!pack.Read(pszName, &data) || !DecodePng(data, &picture))
                    return "cannot decode a picture of the scene";
                uTexture = SFloorWindow::CreateTexture(GLsizei(picture.dwWidth), GLsizei(picture.dwHeight),
                                                       picture.pixels.data());
                loaded.emplace_back(pszName, uTexture);
            }
            textures.push_back(uTexture);
        }
        loader.Free();
        window.SetScene(fMinX, fMaxX, fMaxY, fMinY, vertices);
        return glGetError() == GL_NO_ERROR ? nullptr : "an OpenGL call failed";
    }

    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const SDrawPart& part = parts[i];
            if (part.m_iIndexCount <= 0)
                continue;
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glDrawElementsBaseVertex(GL_TRIANGLES, part.m_iIndexCount, GL_UNSIGNED_INT,
                                     &indices[size_t(part.m_iFirstIndex)], part.m_iBaseVertex);
        }
        SDL_GL_SwapWindow(window.pWindow);
    }
};

void SceneFloor(benchmark::State& state, const CPackIndex* pPack)
{
    SBareScene scene;
    if (const char* pszError = scene.Start(*pPack))
    {
        state.SkipWithError(pszError);
        return;
    }
    for (int i = 0; i < 30; ++i)
        scene.Frame();
    for (auto _ : state)
        scene.Frame();
}

// The largest level's pack entries read and its pictures decoded, each time anew.
void LevelSwitchFloor(benchmark::State& state, const CPackIndex* pPack)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> data;
        for (const std::string& strModel : g_pLargest->vModels)
            if (!pPack->Read(strModel, &data))
                state.SkipWithError("cannot read a model");
        for (const std::string& strPicture : g_pLargest->vPictures)
        {
            SDecodedPicture picture;
            if (!pPack->Read(strPicture, &data) || !DecodePng(data, &picture))
                state.SkipWithError("cannot decode a picture");
            benchmark::DoNotOptimize(picture.pixels.data());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const int iError = g_passes.Initialize(argc, argv))
        return iError;
    CPackIndex pack;
    std::string strError;
    if (!pack.Open(DemoPackPath()) || !ReadLevelFiles(pack, &g_levels, &strError))
        std::fprintf(stderr, "the demo pack cannot be read: %s\n", strError.c_str());
    g_pLargest = LargestLevel(g_levels);
    if (g_pLargest)
        std::printf("largest level: %d (%zu models, %zu pictures)\n", g_pLargest->iLevel, g_pLargest->vModels.size(),
                    g_pLargest->vPictures.size());

    bool bOk = RunProgram("gl", "OpenGLRenderer");
    bOk = RunProgram("d3d8", "Direct3D8Renderer") && bOk;

    Timed(benchmark::RegisterBenchmark("SceneFloor", SceneFloor, &pack), FRAMES);
    if (g_pLargest)
        Timed(benchmark::RegisterBenchmark("LevelSwitchFloor", LevelSwitchFloor, &pack), SWITCHES);
    g_passes.RunPass();

    const int iResult = g_passes.Finish({
        {"scene frame, OpenGL / bare OpenGL quads", "SceneFrames/OpenGLRenderer", "SceneFloor"},
        {"scene frame, Direct3D 8 / bare OpenGL", "SceneFrames/Direct3D8Renderer", "SceneFloor"},
        {"scene frame, Direct3D 8 / OpenGL", "SceneFrames/Direct3D8Renderer", "SceneFrames/OpenGLRenderer"},
        {"level switch, OpenGL / pack + libpng", "LevelSwitch/OpenGLRenderer", "LevelSwitchFloor"},
        {"level switch, Direct3D 8 / pack + libpng", "LevelSwitch/Direct3D8Renderer", "LevelSwitchFloor"},
    });
    return bOk ? iResult : 1;
}
