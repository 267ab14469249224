// A hidden-object scene in play and a level switch, measured inside the program itself on each renderer, against
// floors that do the same work, each run of the program followed by a run of its floor:
// - a frame of the first level in play (update, drawing, present), against a bare SDL2 + OpenGL program drawing
//   that frame's draws as the program made them (one frame of the program's GL draw calls recorded: the scene's
//   and the HUD's vertices, matrices, states and textures), through an off-screen framebuffer copied to its window
//   at each frame, as both renderers draw;
// - a level switch (`EnterLevel` of the largest level: its models and pictures), against reading the same pack
//   entries, decoding the pictures with libpng and uploading them as the renderer's device keeps them (the OpenGL
//   renderer's GLU mip chains; the Direct3D 8 layer's one level in its formats).
// The program runs its own start-up through the entry, once per renderer; its world, made here, drives itself from
// the logos through the menu's new game and the texts to the play of the first level, and runs the benchmarks from
// its update once the scene has settled (each timed frame is a whole frame of the world, as the loop runs it). The
// floor's window stands beside the program's, so that the virtual screen must be wide enough for both.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Entry.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/Screenshot.h"
#include "frontend/Background.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/scene/Level.h"
#include "platform/win32/Win32.h"
#include "support/GameProcess.h"
#include "support/LevelFiles.h"
#include "support/Ratios.h"
#include "support/RecordedFrame.h"

namespace
{
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr int FRAMES = 300;        // timed frames of one run
constexpr int WARM_FRAMES = 30;    // drawn first, untimed: the rasterizer builds its code for the frame's states
constexpr int RUNS = 9;            // runs of each benchmark, each followed by a run of its floor
constexpr int SWITCHES = 5;        // level entries of one run
constexpr int SETTLE_FRAMES = 120; // frames of play before the measures: the entry's fades and bursts are over
constexpr int FRAME_LIMIT = 20000; // a program that never reaches the scene gives up
constexpr INT SCENE_LEVEL = 0;

CBenchPasses g_passes;
CPackIndex g_pack;
std::vector<SLevelFiles> g_levels;
const SLevelFiles* g_pLargest = nullptr;
std::string g_strError; // why a program run gave up

typedef std::function<void(benchmark::State&)> FBenchBody;

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b, int iIterations)
{
    return b->Iterations(iIterations)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

// The GL context current when it was made: the program's, taken back after each run of a floor.
struct SCurrentContext
{
    SDL_Window* pWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext hContext = SDL_GL_GetCurrentContext();
    void MakeCurrent() const { SDL_GL_MakeCurrent(pWindow, hContext); }
};

// The floors, in a window of their own beside the program's.
struct SFloors
{
    SFloorWindow window;
    CRecordedFrameFloor scene{window};
    bool bMipChains = false; // the OpenGL renderer's uploads; else the Direct3D 8 layer's

    void SceneFrames(benchmark::State& state)
    {
        for (int i = 0; i < WARM_FRAMES; ++i)
            scene.Frame();
        for (auto _ : state)
            scene.Frame();
    }

    // The largest level's pack entries read, its pictures decoded and uploaded, each time anew; the textures are
    // deleted between the iterations, untimed, as the program's level is left.
    void LevelSwitch(benchmark::State& state) const
    {
        std::vector<GLuint> textures;
        for (auto _ : state)
        {
            std::vector<uint8_t> data;
            for (const std::string& strModel : g_pLargest->vModels)
                if (!g_pack.Read(strModel, &data))
                    state.SkipWithError("cannot read a model");
            for (const std::string& strPicture : g_pLargest->vPictures)
            {
                SDecodedPicture picture;
                if (!g_pack.Read(strPicture, &data) || !DecodePng(data, &picture, PICTURE_AS_PROGRAM_KEEPS) ||
                    !Upload(picture, &textures))
                    state.SkipWithError("cannot decode or upload a picture");
            }
            state.PauseTiming();
            glDeleteTextures(GLsizei(textures.size()), textures.data());
            textures.clear();
            state.ResumeTiming();
        }
    }

    // A picture made a texture as the renderer's device keeps it.
    bool Upload(const SDecodedPicture& picture, std::vector<GLuint>* pTextures) const
    {
        if (picture.dwChannels < 1 || picture.dwChannels > 4)
            return false;
        static const GLenum s_aeFormat[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
        const GLenum eFormat = s_aeFormat[picture.dwChannels - 1];
        pTextures->push_back(NewFloorTexture());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLsizei w = GLsizei(picture.dwWidth), h = GLsizei(picture.dwHeight);
        if (bMipChains)
        {
            // The game's textures are alpha textures: a grey picture is the alpha alone.
            if (picture.dwChannels == 1)
                return BuildFloorMipChain(GL_ALPHA8, w, h, GL_ALPHA, picture.pixels.data()) == 0;
            return BuildFloorMipChain(GLint(picture.dwChannels), w, h, eFormat, picture.pixels.data()) == 0;
        }
        // One level: luminance and alpha for grey pictures, 8-bit RGB with a fourth byte, or RGBA.
        static const GLint s_aiInternal[] = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8};
        glTexImage2D(GL_TEXTURE_2D, 0, s_aiInternal[picture.dwChannels - 1], w, h, 0, eFormat, GL_UNSIGNED_BYTE,
                     picture.pixels.data());
        return glGetError() == GL_NO_ERROR;
    }
};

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
        // One frame of the scene, as the program draws it, for its floor.
        SRecordedFrame frame;
        StartRecordingDraws(&frame);
        RunFrame();
        StopRecordingDraws();
        std::printf("%s frame recorded: %zu draws, %zu textures\n", m_pszRenderer, frame.draws.size(),
                    frame.textures.size());
        const SCurrentContext program;
        int iX = 0, iY = 0, iWidth = SCREEN_WIDTH, iHeight = SCREEN_HEIGHT;
        SDL_GetWindowPosition(program.pWindow, &iX, &iY);
        SDL_GetWindowSize(program.pWindow, &iWidth, &iHeight);
        SDL_Rect screen{};
        SDL_GetDisplayBounds(0, &screen);
        if (iX + 2 * iWidth > screen.w)
            std::fprintf(stderr,
                         "the virtual screen (%d pixels wide) is too narrow for the floor's window beside the "
                         "program's (%d x %d at %d, %d): part of it is cut off\n",
                         screen.w, iWidth, iHeight, iX, iY);
        auto pFloors = std::make_unique<SFloors>();
        SFloors& floors = *pFloors;
        floors.bMipChains = strRenderer == "OpenGLRenderer";
        const char* pszWindowError = floors.window.Open("floor", iWidth, iHeight, true, iX + iWidth, iY);
        const char* pszSceneError = pszWindowError ? pszWindowError : floors.scene.Load(frame);
        // A new window takes the input focus; the program's window gets it back (without it the game pauses).
        SDL_SetWindowInputFocus(program.pWindow);
        program.MakeCurrent();
        // A floor's run in its own context, the program's taken back afterwards.
        auto InFloor = [&floors, &program](const char* pszError, FBenchBody run) -> FBenchBody
        {
            return [&floors, &program, pszError, run](benchmark::State& state)
            {
                if (pszError)
                    return state.SkipWithError(pszError);
                floors.window.MakeCurrent();
                run(state);
                program.MakeCurrent();
            };
        };
        auto Runs = [&strRenderer](const char* pszName, int iIterations, FBenchBody body) -> FBenchRun
        {
            const std::string strName = std::string(pszName) + "/" + strRenderer;
            return [strName, iIterations, body]
            { return Timed(benchmark::RegisterBenchmark(strName.c_str(), body), iIterations); };
        };
        CBenchPasses::RegisterRounds(
            RUNS, {Runs("SceneFrames", FRAMES, [this](benchmark::State& state) { SceneFrames(state); }),
                   Runs("SceneFloor", FRAMES,
                        InFloor(pszSceneError, [&floors](benchmark::State& state) { floors.SceneFrames(state); }))});
        // The level switches come after the scene's frames, which they would change.
        if (g_pLargest)
            CBenchPasses::RegisterRounds(
                RUNS,
                {Runs("LevelSwitch", SWITCHES, [this](benchmark::State& state) { SwitchLevels(state); }),
                 Runs("LevelSwitchFloor", SWITCHES,
                      InFloor(pszWindowError, [&floors](benchmark::State& state) { floors.LevelSwitch(state); }))});
        g_passes.RunPass();
        pFloors.reset();
        program.MakeCurrent();
        m_bMeasuring = false;
        m_bDone = true;
        PostQuitMessage(0);
    }

    // Whole frames of the world, the first ones untimed.
    void SceneFrames(benchmark::State& state)
    {
        for (int i = 0; i < WARM_FRAMES; ++i)
            RunFrame();
        for (auto _ : state)
            RunFrame();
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

} // namespace

int main(int argc, char** argv)
{
    if (const int iError = g_passes.Initialize(argc, argv))
        return iError;
    std::string strError;
    if (!g_pack.Open(DemoPackPath()) || !ReadLevelFiles(g_pack, &g_levels, &strError))
        std::fprintf(stderr, "the demo pack cannot be read: %s\n", strError.c_str());
    g_pLargest = LargestLevel(g_levels);
    if (g_pLargest)
        std::printf("largest level: %d (%zu models, %zu pictures)\n", g_pLargest->iLevel, g_pLargest->vModels.size(),
                    g_pLargest->vPictures.size());

    bool bOk = RunProgram("gl", "OpenGLRenderer");
    bOk = RunProgram("d3d8", "Direct3D8Renderer") && bOk;

    const int iResult = g_passes.Finish({
        {"scene frame, OpenGL / its frame in bare OpenGL", "SceneFrames/OpenGLRenderer", "SceneFloor/OpenGLRenderer"},
        {"scene frame, Direct3D 8 / its frame in bare OpenGL", "SceneFrames/Direct3D8Renderer",
         "SceneFloor/Direct3D8Renderer"},
        {"level switch, OpenGL / pack + libpng + GLU mip chains", "LevelSwitch/OpenGLRenderer",
         "LevelSwitchFloor/OpenGLRenderer"},
        {"level switch, Direct3D 8 / pack + libpng + one level", "LevelSwitch/Direct3D8Renderer",
         "LevelSwitchFloor/Direct3D8Renderer"},
    });
    return bOk ? iResult : 1;
}
