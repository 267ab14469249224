// The module registry: registration, the choice of one module per kind and the dialog's resolution lines.
#include "engine/core/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace
{
// Fills the create slot of a registration. Choosing a module records this pointer, and the tests
// compare or ignore it without building anything.
CBaseObject* CreateNothing(SSharedInfos*)
{
    return nullptr;
}

// A plain struct rather than a test fixture class, so that a table-driven test can make a new
// registry for each row.
struct SRegistryFixture
{
    std::unique_ptr<SSharedInfos> pInfos = std::make_unique<SSharedInfos>();
    SRegistryFixture() { *pInfos = SSharedInfos{}; }
    // Also runs after a successful choice has already freed the lists and set them to null, so
    // freeing twice has to be harmless.
    ~SRegistryFixture() { FreeModuleRegistry(pInfos.get()); }
    void Register(int iKind, DWORD dwId, CBaseObject* (*pf)(SSharedInfos*) = CreateNothing)
    {
        ASSERT_EQ(RegisterModuleWithDesc(pInfos.get(), iKind, dwId, pf), RESULT_OK);
    }
    // The program's own registrations, in the program's order.
    void RegisterProgramModules()
    {
        Register(MODULE_RENDERER, 2);
        Register(MODULE_RENDERER, 4);
        Register(MODULE_AUDIO, 2);
        Register(MODULE_NETWORK, 1);
    }
};

// Two functions that do the same but have different addresses, so a test can tell which of two
// registrations was taken.
CBaseObject* CreateFirst(SSharedInfos*)
{
    return nullptr;
}
CBaseObject* CreateSecond(SSharedInfos*)
{
    return nullptr;
}
} // namespace

TEST(ModuleRegistry, ValidPlatformChoosesByIdPerKind)
{
    // The renderer alone decides the result. Audio id 3 matches no registration and still gives
    // RESULT_OK with an empty audio slot, while the rows with an unknown renderer fail although
    // audio and network are filled in.
    struct
    {
        WORD wRenderer, wAudio, wInput, wNetwork;
        HRESULT hrExpected;
        const WCHAR* pszRenderer; // chosen renderer's code, or null
        bool bAudio, bNetwork;
    } cases[] = {
        {2, 2, 0, 1, RESULT_OK, u"DX81", true, true},     // the program's defaults
        {4, 2, 0, 1, RESULT_OK, u"GL", true, true},       // OpenGL
        {4, 0, 0, 1, RESULT_OK, u"GL", false, true},      // audio disabled
        {2, 3, 0, 0, RESULT_OK, u"DX81", false, false},   // unregistered audio, no network
        {0, 2, 0, 1, RESULT_FAILED, nullptr, true, true}, // renderer not registered
        {9, 2, 2, 1, RESULT_FAILED, nullptr, true, true},
    };
    for (const auto& c : cases)
    {
        // A success frees the registry, so it has to be built anew for each row.
        SRegistryFixture f;
        f.RegisterProgramModules();
        SCOPED_TRACE(c.wRenderer);
        EXPECT_EQ(ValidPlatform(c.wRenderer, c.wAudio, c.wInput, c.wNetwork, f.pInfos.get()), c.hrExpected);
        SSharedInfos& s = *f.pInfos;
        if (c.pszRenderer)
        {
            ASSERT_NE(s.m_modRenderer.pDesc, nullptr);
            EXPECT_EQ(std::u16string(s.m_modRenderer.pDesc->pszCode), c.pszRenderer);
            EXPECT_EQ(s.m_modRenderer.pfDestroy, &DestroyModule);
            // A successful choice frees the registry.
            for (auto* p : s.m_pRegistry)
                EXPECT_EQ(p, nullptr);
        }
        else
        {
            EXPECT_EQ(s.m_modRenderer.pDesc, nullptr);
            // The other kinds may be chosen by then, but the renderer list survives, so the choice
            // can be tried again with another id.
            EXPECT_NE(s.m_pRegistry[MODULE_RENDERER], nullptr); // kept after a failure
        }
        EXPECT_EQ(s.m_modAudio.pDesc != nullptr, c.bAudio);
        EXPECT_EQ(s.m_modNetwork.pDesc != nullptr, c.bNetwork);
        EXPECT_EQ(s.m_modInput.pDesc, nullptr);
    }
}

TEST(ModuleRegistry, SameIdTwiceTakesTheFirstRegistered)
{
    SRegistryFixture f;
    f.Register(MODULE_RENDERER, 4, CreateFirst);
    f.Register(MODULE_RENDERER, 4, CreateSecond);
    ASSERT_EQ(ValidPlatform(4, 0, 0, 0, f.pInfos.get()), RESULT_OK);
    // The search stops at the first match in order of registration; a later one with the same id
    // is kept in the list but not reached.
    EXPECT_EQ(f.pInfos->m_modRenderer.pfCreate, &CreateFirst);
}

TEST(ModuleRegistry, RegistrationKeepsOrderAndTerminator)
{
    SRegistryFixture f;
    f.RegisterProgramModules();
    // The list is an array of pointers ended by a null: two renderers fill indexes 0 and 1, and
    // index 2 is the end.
    SModuleEntry** pRenderers = f.pInfos->m_pRegistry[MODULE_RENDERER];
    ASSERT_NE(pRenderers, nullptr);
    EXPECT_EQ(std::u16string(pRenderers[0]->pDesc->pszName), u"DirectX 8.1");
    EXPECT_EQ(std::u16string(pRenderers[1]->pDesc->pszName), u"OpenGL 1.2");
    EXPECT_EQ(pRenderers[2], nullptr);
    // A kind without registrations has no list at all, not an empty one, so a walk over it must
    // test the list pointer first.
    EXPECT_EQ(f.pInfos->m_pRegistry[MODULE_INPUT], nullptr);
    // An id that no descriptor row has cannot be registered.
    EXPECT_EQ(RegisterModuleWithDesc(f.pInfos.get(), MODULE_NETWORK, 7, CreateNothing), RESULT_FAILED);
}

TEST(ModuleRegistry, ResolutionLines)
{
    // Rows count from 0 but print from 1 with two digits, so row 7 shows "08-". The bracket is
    // height over width with a decimal comma, cut and not rounded: 480 / 845 = 0.568 prints as
    // 0,56.
    struct
    {
        int iRow;
        const WCHAR* pszLine;
    } cases[] = {
        {16, u"17- 1024 x 768 - [0,75] 0"}, {7, u"08- 512 x 512 - [1,00] 1"},  {0, u"01- 200 x 200 - [1,00] 2"},
        {3, u"04- 320 x 480 - [1,50] 1"},   {13, u"14- 845 x 480 - [0,56] 1"}, {20, u"21- 1920 x 1080 - [0,56] 0"},
        {4, u"05- 480 x 272 - [0,56] 1"},
    };
    for (const auto& c : cases)
    {
        WCHAR sz[64];
        FormatResolutionLine(c.iRow, sz, 64);
        EXPECT_EQ(std::u16string(sz), c.pszLine);
    }
}
