// The world loads the OpenGL renderer through the module registry on a window, draws frames and unloads it.
#include <gtest/gtest.h>

#include <memory>

#include "RendererGLFixture.h"
#include "app/Embedded.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "support/MustRun.h"

// Takes a world through its whole life with the real renderer: parameters, registration, platform
// check, load on a window, three frames and unload. The renderer must be registered before the
// platform check and the load, which find it by its module id. The window is created before Load
// and destroyed after Unload, so it outlives the renderer drawing on it.
TEST(WorldGL, LoadsTheRegisteredRendererDrawsFramesAndUnloads)
{
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded("engine.params.txt", &nSize);
    ASSERT_NE(pText, nullptr);
    CParamStatic engineText(pText, static_cast<DWORD>(nSize));
    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    ASSERT_EQ(world.SetParameters(&engineText, &engineText, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
    ASSERT_EQ(RegisterRendererGL(&world), RESULT_OK);
    ASSERT_EQ(ValidPlatform(MODULE_ID_RENDERER_GL, 0, 0, 0, p), RESULT_OK);
    HWND hWnd = CreateTestWindow(1024, 768);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    ASSERT_EQ(world.Load(hWnd, 1024, 768, 32, 0, 0, 1, 1, u"Data_full_Win32\\", 1024, 768), RESULT_OK);
    // The cast also proves that the registry built the OpenGL engine and not another renderer.
    auto* pEngine = dynamic_cast<C3DEngineGL*>(world.m_p3DEngine);
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(p->m_pRendererData, &pEngine->m_data);
    EXPECT_GE(p->m_dwMaxTextureWidth, 1024u);
    EXPECT_EQ(p->m_dwMaxTextureHeight, p->m_dwMaxTextureWidth);
    EXPECT_EQ(pEngine->m_data.m_bMultitexture, 1);
    p->m_bMinimized = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(world.RunFrame(), RESULT_OK);
    EXPECT_EQ(world.Unload(), RESULT_OK);
    // Unload must clear the pointer, as the engine is gone by then.
    EXPECT_EQ(world.m_p3DEngine, nullptr);
    DestroyTestWindow(hWnd);
}
