// Renderer interface over the memory back end: factories, destroy rules, lists, video-mode passes, leak clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "support/MemoryEngine.h"

namespace
{
// Every test starts with a new renderer. The back end counts the objects that exist, while the
// renderer's lists hold those it has registered; comparing the two separates a leak from a stale
// list entry.
class EngineTest : public ::testing::Test
{
protected:
    SMemoryRenderer m_r;
    C3DEngineMemory* E() { return m_r.m_pEngine; }
};

TEST_F(EngineTest, LightingInitProgramsTheRequestedLights)
{
    // Creating the renderer may already have written log entries, so the log is emptied to leave
    // just those of the call under test. The argument -1 asks for both lights and 0 for none.
    E()->m_vLog.clear();
    EXPECT_EQ(E()->LightingInit(-1), RESULT_OK);
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"SetLight 0", "SetLight 1"}));
    E()->m_vLog.clear();
    EXPECT_EQ(E()->LightingInit(0), RESULT_OK);
    EXPECT_TRUE(E()->m_vLog.empty());
}

TEST_F(EngineTest, CreateObjectChoosesTheKindByTheFirstKindBit)
{
    struct
    {
        DWORD dwFlags;
        bool bMade;
    } cases[] = {{0x02 | 0x10, true}, {0x28010, true}, {0x08, true}, {0x04, true}, {0x01, false}, {0x8000, false}};
    for (const auto& c : cases)
    {
        C3DObject* p = E()->CreateObject(c.dwFlags, 0x20C29);
        EXPECT_EQ(p != nullptr, c.bMade) << std::hex << c.dwFlags;
        if (p)
        {
            // Bit 0x20000 is masked on both sides because creation adds it to flags that came
            // without it, such as 0x08. The other flags must come through unchanged.
            EXPECT_EQ(p->m_dwCreateFlags & ~0x20000u, c.dwFlags & ~0x20000u);
            EXPECT_EQ(p->m_dwRenderFlags, 0x20C29u);
            // Render flag 0x20000 makes the object single-coloured.
            EXPECT_TRUE(p->m_dwCreateFlags & OBJECT_CREATE_SINGLE_COLOR);
            EXPECT_NE(p->m_pMatrix, nullptr);
            EXPECT_FLOAT_EQ(p->m_fPointSize, 10.0f);
            EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
        }
    }
    EXPECT_EQ(E()->m_iLiveObjects, 0);
}

TEST_F(EngineTest, SharedObjectIsDeletedOnlyWithItsLastReference)
{
    C3DObject* p = E()->CreateObject(0x8011, 0);
    ASSERT_NE(p, nullptr);
    // This call also moves the list to its first entry, and AddRefCurrent below acts on the
    // current entry. Without it the reference would have no defined target.
    ASSERT_NE(E()->m_plistObjects->GetFirst(), nullptr);
    E()->m_plistObjects->AddRefCurrent();
    // Failure here means that one reference was dropped and the object is still alive; the second
    // call deletes it.
    EXPECT_EQ(E()->DestroyObject(p), RESULT_FAILED);
    EXPECT_EQ(E()->m_iLiveObjects, 1);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveObjects, 0);
    EXPECT_EQ(E()->DestroyObject(nullptr), RESULT_FAILED);
}

TEST_F(EngineTest, HalfMadeObjectsAreReleasedAndDeletedDirectly)
{
    // Makes the next initialisation fail. Creation must then return null, delete the half-made
    // object and leave no list entry, so both the live count and the list length have to be 0. The
    // switch is set back before the next kind is tried, so that each failure is tested alone.
    E()->m_hrObjectInit = RESULT_FAILED;
    EXPECT_EQ(E()->CreateObject(0x8010, 0), nullptr);
    EXPECT_EQ(E()->m_iLiveObjects, 0);
    E()->m_hrObjectInit = RESULT_OK;

    E()->m_hrIndexLoad = RESULT_FAILED;
    EXPECT_EQ(E()->CreateObjectIndex(10, INDEX_WIDTH_16), nullptr);
    EXPECT_EQ(E()->m_iLiveIndexStores, 0);
    E()->m_hrIndexLoad = RESULT_OK;

    E()->m_hrTextureInit = RESULT_FAILED;
    EXPECT_EQ(E()->CreateTexture(1, 0x52), nullptr);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
    E()->m_hrTextureInit = RESULT_OK;

    EXPECT_EQ(E()->ListLength(E()->m_plistObjects), 0u);
    EXPECT_EQ(E()->ListLength(E()->m_plistObjectsIndex), 0u);
    EXPECT_EQ(E()->ListLength(E()->m_plistTextures), 0u);
}

TEST_F(EngineTest, IndexStoreFactoryAndDestroyRules)
{
    EXPECT_EQ(E()->CreateObjectIndex(4, 0), nullptr);
    EXPECT_EQ(E()->CreateObjectIndex(4, 3), nullptr);
    C3DObjectIndex* p16 = E()->CreateObjectIndex(4, INDEX_WIDTH_16);
    C3DObjectIndex* p32 = E()->CreateObjectIndex(4, INDEX_WIDTH_32);
    ASSERT_NE(p16, nullptr);
    ASSERT_NE(p32, nullptr);
    EXPECT_EQ(p16->m_iType, INDEX_WIDTH_16);
    EXPECT_EQ(p32->m_iType, INDEX_WIDTH_32);
    EXPECT_EQ(E()->ListLength(E()->m_plistObjectsIndex), 2u);

    EXPECT_EQ(E()->DestroyObjectIndex(nullptr), RESULT_FAILED);
    // Destroying goes by the stored type, and an unknown one is refused with nothing deleted. The
    // real type is put back so that the store can be destroyed after all.
    p16->m_iType = 3;
    EXPECT_EQ(E()->DestroyObjectIndex(p16), RESULT_FAILED);
    p16->m_iType = INDEX_WIDTH_16;
    EXPECT_EQ(E()->DestroyObjectIndex(p16), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveIndexStores, 1);

    // A store that is not listed is left alone.
    C3DObjectIndexMemory unlisted(m_r.m_pSharedInfos, E(), INDEX_WIDTH_16);
    unlisted.m_iType = INDEX_WIDTH_16;
    EXPECT_EQ(E()->DestroyObjectIndex(&unlisted), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveIndexStores, 2);
    EXPECT_EQ(E()->DestroyObjectIndex(p32), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveIndexStores, 1);
}

TEST_F(EngineTest, TexturesAreCountedAndOnlyShareableOnesTakeReferences)
{
    // Flag 1 marks a texture as shareable. With 0, AddRefTexture returns null and leaves the count
    // at 1, so a caller must use the returned pointer and not assume that it got a reference.
    C3DTexture* pShared = E()->CreateTexture(1, 0x52);
    C3DTexture* pPrivate = E()->CreateTexture(0, 0x52);
    ASSERT_NE(pShared, nullptr);
    ASSERT_NE(pPrivate, nullptr);
    EXPECT_EQ(pShared->m_dwFlags, 1u);
    EXPECT_EQ(pShared->m_dwFilterFlags, 0x52u);

    EXPECT_EQ(E()->AddRefTexture(pShared), pShared);
    EXPECT_EQ(E()->TextureReferences(pShared), 2u);
    EXPECT_EQ(E()->AddRefTexture(pPrivate), nullptr);
    EXPECT_EQ(E()->TextureReferences(pPrivate), 1u);

    // Dropping one of two references returns RESULT_OK here, where DestroyObject reports failure
    // in the same situation. The live count, not the result, shows that the texture still exists.
    EXPECT_EQ(E()->DestroyTexture(pShared), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 2);
    EXPECT_EQ(E()->DestroyTexture(pShared), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 1);
    EXPECT_EQ(E()->DestroyTexture(nullptr), RESULT_FAILED);

    // A texture the renderer does not list is neither added to nor deleted.
    C3DTextureMemory unlisted(m_r.m_pSharedInfos, E());
    unlisted.m_dwFlags = 1;
    EXPECT_EQ(E()->AddRefTexture(&unlisted), nullptr);
    EXPECT_EQ(E()->DestroyTexture(&unlisted), RESULT_OK);
    // The two are the private texture and the one on the stack, which was neither listed nor
    // deleted.
    EXPECT_EQ(E()->m_iLiveTextures, 2);
    EXPECT_EQ(E()->DestroyTexture(pPrivate), RESULT_OK);
}

TEST_F(EngineTest, ShadersAndShadowVolumesShareOneList)
{
    C3DShader* pShader = E()->CreateShader(1);
    C3DStencilShadow* pShadow = E()->CreateStencilShadow(2, 0x80000000u);
    ASSERT_NE(pShader, nullptr);
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(pShadow->m_dwCasterCount, 2u);
    EXPECT_EQ(pShadow->m_dwShadowColor, 0x80000000u);
    // Both kinds stand in the same list and the same live counter, so code that walks this list
    // cannot assume that an entry is a shader.
    EXPECT_EQ(E()->ListLength(E()->m_plistShaders), 2u);
    EXPECT_EQ(E()->DestroyShader(nullptr), RESULT_FAILED);
    EXPECT_EQ(E()->DestroyStencilShadow(nullptr), RESULT_FAILED);
    EXPECT_EQ(E()->DestroyStencilShadow(pShadow), RESULT_OK);
    EXPECT_EQ(E()->DestroyShader(pShader), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveShaders, 0);
}

TEST_F(EngineTest, VideoModePassesStopAtTheFirstFailure)
{
    C3DObjectMemory* pA = static_cast<C3DObjectMemory*>(E()->CreateObject(0x8010, 0));
    C3DObjectMemory* pB = static_cast<C3DObjectMemory*>(E()->CreateObject(0x8010, 0));
    // Each object brings its own index store, which is why the invalidation log below has two
    // entries for objects and two for indices.
    ASSERT_EQ(pA->Create(1, 4, 4), RESULT_OK);
    ASSERT_EQ(pB->Create(1, 4, 4), RESULT_OK);

    E()->m_vLog.clear();
    EXPECT_EQ(E()->RestoreVideoMode(false), RESULT_OK);
    EXPECT_TRUE(E()->m_vLog.empty());
    // The argument switches the pass on: false does nothing and still succeeds, true invalidates
    // the objects first and the index stores after them.
    EXPECT_EQ(E()->RestoreVideoMode(true), RESULT_OK);
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"Object::Invalidate", "Object::Invalidate", "Index::Invalidate",
                                                     "Index::Invalidate"}));

    E()->m_vLog.clear();
    // pA is visited first, so its failure ends the pass before pB, the index stores and the
    // viewport. The size, the colour depth and the fullscreen flag have been stored by then and
    // are not rolled back.
    pA->m_hrRestore = RESULT_FAILED;
    m_r.m_pSharedInfos->m_fScaleX = 0.5f;
    EXPECT_EQ(E()->SetVideoMode(nullptr, 800, 600, true, 32, true), RESULT_FAILED);
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"Object::Restore"}));
    EXPECT_EQ(m_r.m_pSharedInfos->m_wVirtualWidth, 800);
    EXPECT_EQ(m_r.m_pSharedInfos->m_wVirtualHeight, 600);
    EXPECT_EQ(m_r.m_pSharedInfos->m_bFullscreen, 1);
    EXPECT_EQ(m_r.m_pSharedInfos->m_byColorDepth, 32);

    // The viewport is the virtual size times the scales, cut to whole pixels.
    pA->m_hrRestore = RESULT_OK;
    E()->m_vLog.clear();
    m_r.m_pSharedInfos->m_fScaleY = 0.75f;
    // 801 * 0.5 = 400.5 is cut to 400, and 600 * 0.75 = 450. The last argument is false, so no
    // Restore entries come before the viewport.
    EXPECT_EQ(E()->SetVideoMode(nullptr, 801, 600, false, 32, false), RESULT_OK);
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"SetViewport 0 0 400 450"}));
    EXPECT_EQ(E()->DestroyObject(pA), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(pB), RESULT_OK);
}

TEST_F(EngineTest, UnloadDestroysWhateverIsStillListed)
{
    C3DObject* pObject = E()->CreateObject(0x8011, 0);
    ASSERT_EQ(pObject->Create(2, 4, 6), RESULT_OK);
    E()->m_plistObjects->GetFirst();
    E()->m_plistObjects->AddRefCurrent(); // held twice: unloading ignores the count
    // The pointer is not kept, so from here the renderer's list is the one way to reach this
    // store, as with the shader and the shadow volume below.
    E()->CreateObjectIndex(3, INDEX_WIDTH_32);
    C3DTexture* pTexture = E()->CreateTexture(1, 0x52);
    E()->AddRefTexture(pTexture);
    E()->CreateShader(0);
    E()->CreateStencilShadow(1, 0);

    // The leak lines are passed with the enable flag clear: nothing reaches the log file.
    const std::string log = ::testing::TempDir() + "render_unload.log";
    // A log left by an earlier run would make the check for a missing file fail, so it is removed
    // first.
    std::remove(log.c_str());
    const std::u16string wlog(log.begin(), log.end());
    std::copy(wlog.begin(), wlog.end(), m_r.m_pSharedInfos->m_szLogPath);
    EXPECT_EQ(E()->Unload(), RESULT_OK);
    EXPECT_EQ(std::fopen(log.c_str(), "r"), nullptr);
    EXPECT_EQ(E()->m_iLiveObjects, 0);
    EXPECT_EQ(E()->m_iLiveIndexStores, 0);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
    EXPECT_EQ(E()->m_iLiveShaders, 0);
    EXPECT_EQ(E()->m_pView, nullptr);
    // The lists themselves outlive Unload and are merely empty, so they can still be walked here.
    for (CLinkedList* pList :
         {static_cast<CLinkedList*>(E()->m_plistObjects), E()->m_plistObjectsIndex,
          static_cast<CLinkedList*>(E()->m_plistTextures), static_cast<CLinkedList*>(E()->m_plistShaders)})
        EXPECT_EQ(E()->ListLength(pList), 0u);
}
} // namespace
