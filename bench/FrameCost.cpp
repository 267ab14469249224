// Frame cost of the two renderers on a scene of 64 textured, blended 128 x 128 screen quads in a 1,024 x 768
// window, against two floors drawing the same quads with plain SDL2 and OpenGL: into the window's own back
// buffer, and into an off-screen framebuffer blitted to the window at each swap.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/FloorWindow.h"
#include "support/Ratios.h"
#include "support/RendererInfos.h"

#include "engine/core/3DMath.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/render/dx81/3DEngineDX81.h"
#include "engine/render/gl/3DEngineGL.h"
#include "platform/win32/Win32.h"

namespace
{

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr int QUAD_COUNT = 64;
constexpr int QUAD_SIZE = 128;
constexpr int FRAMES = 300;     // timed frames of one run
constexpr int WARM_FRAMES = 30; // drawn first, untimed: the rasterizer builds its code for the scene's states
// Rounds of runs, each run followed by one of its floor: a change in the machine's load falls on both sides.
constexpr int RUNS = 9;

// The game's screen meshes: screen kind, 16-bit indices, single colour; alpha, texture stage 0, material, lights.
constexpr DWORD SCENE_CREATE_FLAGS = 0x28010;
constexpr DWORD SCENE_RENDER_FLAGS = 0x20C29;
// The game's textures: linear filtering, alpha.
constexpr DWORD SCENE_FILTER_FLAGS = 0x52;

// Top left corner of quad i on the screen (origin top left): eight columns, eight rows that overlap.
void QuadCorner(int i, float* pfLeft, float* pfTop)
{
    *pfLeft = 16.0f + (float)(i % 8) * 120.0f;
    *pfTop = 16.0f + (float)(i / 8) * 80.0f;
}

// The quads' picture, RGBA rows bottom first: a disc with a soft edge over a faint square, so that every pixel
// of a quad blends.
std::vector<uint8_t> QuadPicture()
{
    std::vector<uint8_t> rgba((size_t)QUAD_SIZE * QUAD_SIZE * 4);
    const float fCentre = (QUAD_SIZE - 1) / 2.0f;
    for (int y = 0; y < QUAD_SIZE; ++y)
        for (int x = 0; x < QUAD_SIZE; ++x)
        {
            const float dx = (float)x - fCentre, dy = (float)y - fCentre;
            const float fEdge = 60.0f - std::sqrt(dx * dx + dy * dy);
            const float fAlpha = fEdge >= 4.0f ? 1.0f : fEdge <= 0.0f ? 0.25f : 0.25f + 0.75f * fEdge / 4.0f;
            uint8_t* p = &rgba[((size_t)y * QUAD_SIZE + x) * 4];
            p[0] = (uint8_t)(x * 2);
            p[1] = (uint8_t)(y * 2);
            p[2] = 160;
            p[3] = (uint8_t)(fAlpha * 255.0f + 0.5f);
        }
    return rgba;
}

// Corner k (0 top left, 1 top right, 2 bottom left, 3 bottom right) of quad i: position and texture coordinates
// (v = 0 the picture's top row, as the game's meshes have it).
void QuadVertex(int i, int k, float* pfX, float* pfY, float* pfU, float* pfV)
{
    float fLeft = 0, fTop = 0;
    QuadCorner(i, &fLeft, &fTop);
    *pfX = fLeft + (k & 1 ? QUAD_SIZE : 0);
    *pfY = fTop + (k & 2 ? QUAD_SIZE : 0);
    *pfU = k & 1 ? 1.0f : 0.0f;
    *pfV = k & 2 ? 1.0f : 0.0f;
}

// Two triangles per quad, as a list.
std::vector<uint16_t> QuadIndices()
{
    std::vector<uint16_t> indices;
    for (int i = 0; i < QUAD_COUNT; ++i)
    {
        const uint16_t b = (uint16_t)(i * 4);
        for (uint16_t k : {0, 1, 2, 2, 1, 3})
            indices.push_back((uint16_t)(b + k));
    }
    return indices;
}

// The timed frames of a scene that has started (no error), after the untimed ones.
template <typename TScene> void DrawFrames(benchmark::State& state, TScene& scene, const char* pszStartError)
{
    if (pszStartError)
    {
        state.SkipWithError(pszStartError);
        return;
    }
    for (int i = 0; i < WARM_FRAMES; ++i)
        scene.Frame();
    for (auto _ : state)
        scene.Frame();
}

// ---- The renderers, as the game drives them.

constexpr const WCHAR* BENCH_CLASS = u"FrameCostBench";

struct SRendererScene
{
    std::unique_ptr<SSharedInfos> pInfos = std::make_unique<SSharedInfos>();
    C3DMath math;
    HWND hWnd = nullptr;
    C3DEngine* pEngine = nullptr;
    bool bLoaded = false;
    C3DObject* pObject = nullptr;
    C3DTexture* pTexture = nullptr;

    ~SRendererScene()
    {
        if (pEngine)
        {
            if (pObject)
            {
                pObject->SetTexture(nullptr, 0);
                pEngine->DestroyObject(pObject);
            }
            if (pTexture)
                pEngine->DestroyTexture(pTexture);
            if (bLoaded)
                pEngine->Unload();
            delete pEngine;
        }
        if (hWnd)
            DestroyWindow(hWnd);
    }

    // Null on success, else what failed.
    const char* Start(CBaseObject* (*pfnCreate)(SSharedInfos*))
    {
        static bool bRegistered = false;
        if (!bRegistered)
        {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = BENCH_CLASS;
            bRegistered = RegisterClassExW(&wc) != 0;
        }
        hWnd = CreateWindowExW(0, BENCH_CLASS, u"frame cost", WS_POPUP, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hWnd)
            return "cannot open a window (is there a display?)";
        ShowWindow(hWnd, SW_SHOW);
        SSharedInfos* p = pInfos.get();
        FillRendererTestInfos(p, &math, SCREEN_WIDTH, SCREEN_HEIGHT);
        p->m_hWnd = hWnd;
        pEngine = static_cast<C3DEngine*>(pfnCreate(p));
        if (!pEngine || pEngine->Load(hWnd) < 0)
            return "the renderer does not load";
        bLoaded = true;
        pEngine->FogingInit();
        pEngine->PointSpriteInit();
        pEngine->LightingInit(-1);
        pEngine->m_pView->ResetView();
        pEngine->m_pView->SetOrientationAngle(1);
        pEngine->m_pView->SetViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

        const std::vector<uint8_t> picture = QuadPicture();
        pTexture = pEngine->CreateTexture(TEXTURE_SHAREABLE, SCENE_FILTER_FLAGS);
        if (!pTexture || pTexture->CreateFromPixels(QUAD_SIZE, QUAD_SIZE, 32, picture.data(), u"quad.png") < 0)
            return "cannot make the texture";
        const std::vector<uint16_t> indices = QuadIndices();
        pObject = pEngine->CreateObject(SCENE_CREATE_FLAGS, SCENE_RENDER_FLAGS);
        if (!pObject || pObject->Create(1, QUAD_COUNT * 4, (DWORD)indices.size()) < 0 || pObject->Lock() < 0)
            return "cannot make the mesh";
        pObject->SetColor(0xFFFFFFFF);
        for (int i = 0; i < QUAD_COUNT; ++i)
            for (int k = 0; k < 4; ++k)
            {
                float x, y, u, v;
                QuadVertex(i, k, &x, &y, &u, &v);
                pObject->SetVertex(i * 4 + k, x, y, 0.0f, 0xFFFFFFFF, u, v, 0, 0, 0, 0);
            }
        for (size_t n = 0; n < indices.size(); ++n)
            pObject->SetIndex((DWORD)n, indices[n]);
        pObject->SetPart(0, 0, QUAD_COUNT * 4, 0, (int32_t)indices.size(), QUAD_COUNT * 2, 1, 0, -1);
        if (pObject->Unlock(1) < 0)
            return "cannot make the mesh";
        pObject->SetTexture(pTexture, 0);
        return nullptr;
    }

    void Frame()
    {
        pEngine->BeginFrame();
        pObject->Draw();
        pEngine->EndFrame();
    }
};

void RendererFrames(benchmark::State& state, CBaseObject* (*pfnCreate)(SSharedInfos*))
{
    SRendererScene scene;
    DrawFrames(state, scene, scene.Start(pfnCreate));
}

// ---- The floors: the same quads drawn by a bare SDL2 and OpenGL program.

struct SBareScene
{
    SFloorWindow window;
    GLuint uTexture = 0;
    std::vector<SFloorVertex> vertices;
    std::vector<uint16_t> indices;

    ~SBareScene()
    {
        if (window.hContext && uTexture)
            glDeleteTextures(1, &uTexture);
    }

    const char* Start(bool bOffscreen)
    {
        if (const char* pszError = window.Open("frame cost floor", SCREEN_WIDTH, SCREEN_HEIGHT, bOffscreen))
            return pszError;

        // Rows go in bottom first and the top row has v = 0, as in the renderer.
        const std::vector<uint8_t> picture = QuadPicture();
        uTexture = SFloorWindow::CreateTexture(QUAD_SIZE, QUAD_SIZE, picture.data());
        for (int i = 0; i < QUAD_COUNT; ++i)
            for (int k = 0; k < 4; ++k)
            {
                SFloorVertex vertex{0, 0, 0, 0xFFFFFFFF, 0, 0};
                QuadVertex(i, k, &vertex.x, &vertex.y, &vertex.u, &vertex.v);
                vertex.v = 1.0f - vertex.v;
                vertices.push_back(vertex);
            }
        indices = QuadIndices();
        window.SetScene(0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, vertices);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f / 255.0f);
        return glGetError() == GL_NO_ERROR ? nullptr : "an OpenGL call failed";
    }

    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_SHORT, indices.data());
        window.Present();
    }
};

void BareFrames(benchmark::State& state, bool bOffscreen)
{
    SBareScene scene;
    DrawFrames(state, scene, scene.Start(bOffscreen));
}

benchmark::internal::Benchmark* Frames(benchmark::internal::Benchmark* b)
{
    // The rasterizer's own threads do most of the work: the CPU time is the whole process's.
    return b->Iterations(FRAMES)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Each run is followed by a run of the off-screen floor.
    auto Offscreen = [] { return Frames(benchmark::RegisterBenchmark("BareFrames/OffscreenFloor", BareFrames, true)); };
    return RunBenchmarksWithRatios(
        argc, argv, RUNS,
        {[] {
             return Frames(
                 benchmark::RegisterBenchmark("RendererFrames/OpenGLRenderer", RendererFrames, CreateRendererGL));
         },
         Offscreen,
         []
         {
             return Frames(
                 benchmark::RegisterBenchmark("RendererFrames/Direct3D8Renderer", RendererFrames, CreateRendererDX81));
         },
         Offscreen, [] { return Frames(benchmark::RegisterBenchmark("BareFrames/WindowFloor", BareFrames, false)); },
         Offscreen},
        {
            {"OpenGL renderer / off-screen floor", "RendererFrames/OpenGLRenderer", "BareFrames/OffscreenFloor"},
            {"Direct3D 8 renderer / off-screen floor", "RendererFrames/Direct3D8Renderer", "BareFrames/OffscreenFloor"},
            {"window floor / off-screen floor", "BareFrames/WindowFloor", "BareFrames/OffscreenFloor"},
        });
}
