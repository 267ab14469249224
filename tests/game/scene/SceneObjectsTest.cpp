// The object element: the ray pick under zoom, pan, parallax and overlay, the fade rule, drawing by it, localized
// texture names against a counting pack, the snapshot restore, and mesh loading from a pack.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/PackWriter.h"
#include "engine/core/Text.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObject.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "platform/win32/Utf.h"
#include "tests/game/scene/SceneFixture.h"
#include "tests/support/MeshFixtures.h"

using namespace scenetest;
namespace fs = std::filesystem;

namespace
{
// An element with its collision mesh made of the given quads, one object per quad.
void LoadQuads(CSceneWorld& w, CSceneObjectsElement* pElement, const std::vector<SSceneObject>& objects,
               const std::vector<SRect>& rects)
{
    // A failing ASSERT returns from this helper only; the calling test carries on with whatever
    // was loaded so far.
    ASSERT_EQ(pElement->Init(), RESULT_OK);
    SElementDefinition d;
    d.fBackgroundWidth = 1024.0f;
    d.fBackgroundHeight = 768.0f;
    d.objects = objects;
    // The definition is written to bytes and read back, so the objects reach the element through
    // its own reader.
    fixtures::CBufferStream s(Bytes([&](CStream* p) { return WriteElementDefinition(p, d); }));
    ASSERT_EQ(pElement->ReadDefinition(&s), RESULT_OK);
    // Both meshes get the same quads in object order, so index i names the same object for picking
    // and for drawing.
    MakeQuadMesh(pElement->m_pCollisionMesh, rects);
    MakeQuadMesh(pElement->m_pSceneMesh, rects);
    (void)w;
}

// Passes null for both texture coordinates, which the pick accepts when only the hit matters.
bool Hit(CSceneObjectsElement* p, DWORD i, float x, float y)
{
    return p->RayPickObject(i, x, y, nullptr, nullptr) == RESULT_OK;
}

// The pack look-ups of the localization: every name asked for, and the names that exist.
std::vector<std::u16string> g_asked;
// Both lists are globals because the finder is a plain function pointer without a context
// argument. They outlive a test, so each pass has to clear or reassign them.
std::set<std::u16string> g_present;

// Records the name before looking it up, so misses are counted as well; the pack entry is left
// unfilled.
HRESULT CountingFinder(const WCHAR* pszName, SPackerFile*)
{
    g_asked.emplace_back(pszName);
    return g_present.count(pszName) ? RESULT_OK : RESULT_FAILED;
}
} // namespace

TEST(SceneObjects, RayPickFollowsZoomPanParallaxAndOverlay)
{
    CSceneWorld w;
    CSceneObjectsElement* e = new CSceneObjectsElement(w.m_p, 0);
    // Placing the element in m_elements hands it to the fixture, which releases and deletes it.
    w.m_elements.emplace_back(e);
    SSceneObject shifted = Object(1);
    shifted.fParallaxX = 10.0f;
    LoadQuads(w, e, {shifted, Object(1, 0, OBJECT_VISIBLE | OBJECT_OVERLAY), Object(1)},
              {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 30, 40}});
    // Zoom 2, pan (100, 50): scene units (10..20) lie at (120..140, 70..90) on the screen.
    FLOAT* m = w.m_pData->m_matScene;
    // The diagonal holds the scale and elements 12 and 13 the translation, so a screen x is 2
    // times the scene x plus 100.
    m[0] = m[5] = m[10] = 2.0f;
    m[12] = 100.0f;
    m[13] = 50.0f;
    struct SCase
    {
        float fLookX;
        DWORD dwObject;
        float x, y;
        bool bHit;
    };
    // Undoing zoom and pan shows why: pixel (130, 80) is scene (15, 15), inside the quad; x 110 is
    // scene 5 and x 141 is 20.5, both outside. With look 0.5 the quad moves to pixels 130 to 150,
    // so 145 hits and 125 no longer does.
    const SCase cases[] = {
        {0.0f, 0, 130, 80, true}, {0.0f, 0, 110, 80, false}, {0.0f, 0, 141, 80, false},
        {0.5f, 0, 145, 80, true}, {0.5f, 0, 125, 80, false}, // 0.5 x 10 scene units = 10 pixels
        {0.0f, 1, 15, 15, true},  {0.0f, 1, 130, 80, false}, // overlay: the screen matrix, not the scene's
        {0.5f, 1, 15, 15, true},                             // its parallax is 0
        {0.0f, 2, 30, 35, false}, {0.0f, 3, 130, 80, false}, // empty draw range; no such object
    };
    for (const SCase& c : cases)
    {
        w.m_pData->m_vLook = {c.fLookX, 0.0f, 0.0f};
        EXPECT_EQ(Hit(e, c.dwObject, c.x, c.y), c.bHit) << c.dwObject << " at " << c.x << "," << c.y;
    }
    w.m_pData->m_vLook = {0.0f, 0.0f, 0.0f};
    FLOAT u = -1.0f, v = -1.0f;
    // Pixel (125, 75) is scene (12.5, 12.5), a quarter of the way across the ten-unit quad, hence
    // 0.25 for both coordinates.
    ASSERT_EQ(e->RayPickObject(0, 125.0f, 75.0f, &u, &v), RESULT_OK);
    EXPECT_NEAR(u, 0.25f, 1e-5f);
    EXPECT_NEAR(v, 0.25f, 1e-5f);
}

TEST(SceneObjects, TooltipPicksWithItsMeshMatrix)
{
    CSceneWorld w;
    CSceneObjectsElement* e = new CSceneObjectsElement(w.m_p, 0);
    w.m_elements.emplace_back(e);
    LoadQuads(w, e, {Object(2)}, {{10, 10, 20, 20}});
    e->m_dwType = ELEMENT_TYPE_TOOLTIP_ZONE;
    // The scaled quad covers 30 to 60, so 45 hits. The point 15 would hit only if the mesh matrix
    // were ignored, and 45 would miss if the scene matrix were used, since that would put the quad
    // at x 50 to 100.
    e->m_pCollisionMesh->ScaleUniform(3.0f);
    w.m_pData->m_matScene[0] = 5.0f; // ignored by tooltips
    EXPECT_TRUE(Hit(e, 0, 45, 45));
    EXPECT_FALSE(Hit(e, 0, 15, 15));
}

TEST(SceneObjects, FadeRule)
{
    struct SCase
    {
        DWORD dwFlags;
        float fAlpha;
        DWORD dwFlagsAfter;
        float fAlphaAfter;
        bool bRan;
    };
    const DWORD V = OBJECT_VISIBLE, IN = OBJECT_FADING_IN, OUT = OBJECT_FADING_OUT, C = OBJECT_CLICKABLE;
    // Each step moves alpha by 0.25 and clamps it. 0.2 fading out ends at 0 and loses the visible
    // flag too; 0.9 fading in ends at 1 and swaps the fading flag for the visible one. The step
    // that ends a fade still returns true. A fade already at its end does not run and keeps its
    // flags, and with both fading flags set, fading out wins.
    const SCase cases[] = {
        {V | OUT | C, 1.0f, V | OUT | C, 0.75f, true},
        {V | OUT, 0.2f, 0, 0.0f, true},
        {V | OUT, 0.0f, V | OUT, 0.0f, false},
        {IN, 0.0f, IN, 0.25f, true},
        {IN, 0.9f, V, 1.0f, true},
        {IN | V, 1.0f, IN | V, 1.0f, false},
        {V, 0.5f, V, 0.5f, false},
        {IN | OUT, 0.5f, IN | OUT, 0.25f, true},
    };
    for (const SCase& c : cases)
    {
        SSceneObject o = Object(1, 0, c.dwFlags);
        o.fAlpha = c.fAlpha;
        EXPECT_EQ(CSceneObjectsElement::StepObjectFade(&o, 0.25f), c.bRan) << c.dwFlags << " " << c.fAlpha;
        EXPECT_EQ(o.dwFlags, c.dwFlagsAfter) << c.dwFlags << " " << c.fAlpha;
        EXPECT_FLOAT_EQ(o.fAlpha, c.fAlphaAfter) << c.dwFlags << " " << c.fAlpha;
    }
    // Toggling starts the fade from the end the object is at; settling ends a running fade at once.
    SSceneObject o = Object(1, 0, OBJECT_VISIBLE);
    CSceneObjectsElement::ToggleObjectFade(&o);
    EXPECT_EQ(o.dwFlags, V | OUT);
    // Object left alpha at 0, so the 1.0 comes from the toggle itself.
    EXPECT_EQ(o.fAlpha, 1.0f);
    CSceneObjectsElement::SettleObjectFade(&o);
    EXPECT_EQ(o.dwFlags, 0u);
    // Settling has left the object hidden with no flags, so the same call now starts a fade the
    // other way.
    CSceneObjectsElement::ToggleObjectFade(&o);
    EXPECT_EQ(o.dwFlags, IN);
    EXPECT_EQ(o.fAlpha, 0.0f);
    CSceneObjectsElement::SettleObjectFade(&o);
    EXPECT_EQ(o.dwFlags, V);
}

TEST(SceneObjects, PartsAreDrawnByTheFadeRule)
{
    CSceneWorld w;
    CSceneObjectsElement* e = new CSceneObjectsElement(w.m_p, 0);
    w.m_elements.emplace_back(e);
    LoadQuads(w, e, {Object(1), Object(1, 0, OBJECT_FADING_OUT), Object(1, 0, 0)},
              {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    // Set after loading, so this object is caught halfway through its fade. It has no visible
    // flag, which shows that a running fade alone is enough to be drawn.
    e->m_pObjects[1].fAlpha = 0.5f;
    // Clears what loading logged, such as the CreateObject lines, before the draws of interest.
    w.m_pEngine->m_vLog.clear();
    for (DWORD i = 0; i < 3; ++i)
        CSceneObjectsElement::DrawObjectPart(e->m_pSceneMesh, i, &e->m_pObjects[i]);
    std::vector<std::string> draws;
    for (const std::string& s : w.m_pEngine->m_vLog)
        if (s.rfind("DrawPart", 0) == 0)
            draws.push_back(s);
    // Alpha 0.5 of 255 is 127.5, cut to 127, which is 7F in the colour's top byte. Object 2 has no
    // flags and leaves no line.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawPart 0 FFFFFFFF", "DrawPart 1 7FFFFFFF"}));
}

TEST(SceneObjects, LocalizedTextureNamesAskThePackOncePerName)
{
    CSceneWorld w;
    // This element lives on the stack, so it must not go into m_elements, which would delete it.
    CSceneObjectsElement e(w.m_p, 0);
    auto* pStrings = new CStringsManager(w.m_p);
    w.m_pWorld->m_pStringsManager = pStrings;
    w.m_p->pfGetResPacker = CountingFinder;
    const std::string longName = std::string(254, 'a') + ".png"; // 258 of 259 bytes: no room for ".fr"
    const std::vector<std::string> names = {"door.png",   "door.png",   "wall",   "",
                                            "window.png", "sky.tar.gz", longName, "door.png"};
    C3DMeshLoader loader(w.m_p);
    ASSERT_EQ(loader.Create(DWORD(names.size()), 4, 4), RESULT_OK);
    // The localization rewrites the names in place, so the table has to be filled before the pass.
    // Every name has a slot of MESH_NAME_SIZE bytes and is copied with its terminating zero.
    auto Reset = [&]
    {
        for (size_t i = 0; i < names.size(); ++i)
            std::memcpy(loader.m_pData->m_pTextureNames + i * MESH_NAME_SIZE, names[i].c_str(), names[i].size() + 1);
    };
    auto Name = [&](size_t i) { return std::string(loader.m_pData->m_pTextureNames + i * MESH_NAME_SIZE); };

    pStrings->m_iLanguage = 1;
    g_asked.clear();
    // The language code goes before the first dot, not the last: sky.tar.gz becomes sky.fr.tar.gz.
    // The French window.png is missing on purpose, to show that a failed look-up keeps the
    // original name.
    g_present = {u"door.fr.png", u"sky.fr.tar.gz"};
    Reset();
    ASSERT_EQ(e.GetLocalizedFileName(loader.m_pData), RESULT_OK);
    // Equal neighbours share one look-up; a name without a dot, an empty one and one too long are not asked.
    EXPECT_EQ(g_asked,
              (std::vector<std::u16string>{u"door.fr.png", u"window.fr.png", u"sky.fr.tar.gz", u"door.fr.png"}));
    EXPECT_EQ(Name(0), "door.fr.png");
    EXPECT_EQ(Name(1), "door.fr.png");
    EXPECT_EQ(Name(2), "wall");
    EXPECT_EQ(Name(4), "window.png");
    EXPECT_EQ(Name(5), "sky.fr.tar.gz");
    EXPECT_EQ(Name(6), longName);
    // This door.png does not follow another one, so it was asked for again: it is the fourth name
    // in the list above.
    EXPECT_EQ(Name(7), "door.fr.png");

    pStrings->m_iLanguage = 11;
    g_asked.clear();
    g_present = {u"wall.sv.png"};
    const std::string wall = "wall.png";
    // Only slot 0 gets a new name; the other slots still hold the results of the French pass and
    // are not checked again.
    std::memcpy(loader.m_pData->m_pTextureNames, wall.c_str(), wall.size() + 1);
    ASSERT_EQ(e.GetLocalizedFileName(loader.m_pData), RESULT_OK);
    EXPECT_EQ(Name(0), "wall.sv.png");
    loader.Free();
}

TEST(SceneObjects, RestoreFoundObjectsOfAKindExceptOne)
{
    CSceneWorld w;
    CSceneObjectsElement* e = new CSceneObjectsElement(w.m_p, 0);
    w.m_elements.emplace_back(e);
    const DWORD C = OBJECT_CLICKABLE, V = OBJECT_VISIBLE;
    LoadQuads(w, e, {Object(1, 0, C | V), Object(1, 0, C | V), Object(8, 0, C | V), Object(0, 0, C | V), Object(1)},
              {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    // The first argument is the kind and the second the index of the object to leave alone; -1
    // leaves out none.
    EXPECT_FALSE(e->RestoreFoundObjects(1, -1)); // no snapshot yet
    // The snapshot must be taken before the flags change, because the restore compares against it
    // and takes the findable state back from it.
    e->SnapshotObjectFlags();
    // Objects 0 to 3 now look found and fading out; object 4 keeps its flags, to show that an
    // unchanged object is not faded again.
    for (DWORD i = 0; i < 4; ++i)
        e->m_pObjects[i].dwFlags = OBJECT_DONE | OBJECT_FADING_OUT;
    e->m_pObjects[0].fAlpha = 0.5f;
    EXPECT_TRUE(e->RestoreFoundObjects(1, 1));
    // The fade running on 0 ends first (invisible), then it fades in again, findable.
    EXPECT_EQ(e->m_pObjects[0].dwFlags, C | OBJECT_FADING_IN);
    EXPECT_EQ(e->m_pObjects[1].dwFlags, OBJECT_DONE | OBJECT_FADING_OUT); // the exception
    // The snapshot had the visible flag, but a restored object carries only the fading one;
    // visibility returns when its fade reaches full alpha.
    EXPECT_EQ(e->m_pObjects[2].dwFlags, C | OBJECT_FADING_IN);            // GO objects come back with any kind
    // Settling ends the fade out and drops its flag, leaving just the done flag.
    EXPECT_EQ(e->m_pObjects[3].dwFlags, OBJECT_DONE);                     // another kind: only settled
    EXPECT_EQ(e->m_pObjects[4].dwFlags, C | V);                           // unchanged since the snapshot
}

TEST(SceneObjects, LevelMeshesLoadFromThePack)
{
    const fs::path dir = fs::path(testing::TempDir()) / "scene_meshes";
    // A run that stopped at a failed ASSERT skips the clean-up at the end, so leftovers are
    // removed first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fixtures::SMeshSpec spec;
    spec.version = 16;
    spec.flags = 0x10000 | 0x100000;
    spec.indexWidth = 1;
    spec.vertices = {{{0, 0, 0}, {}, 0, 0, {0, 0}}, {{1, 0, 0}, {}, 0, 0, {1, 0}}, {{0, 1, 0}, {}, 0, 0, {0, 1}}};
    spec.indices = {0, 1, 2};
    // The model is one triangle in a single part, which gives the one part and three vertices
    // checked after loading.
    spec.parts = {{0, 0, 3, 0, 3, 1, 1, 0, "", 1, 0x52, {}}};
    const std::vector<uint8_t> model = fixtures::Write3dx(spec);
    // Level 1 gets an object mesh but no collision mesh, so its load has to fail while level 0's
    // succeeds from the same pack.
    std::vector<SPackWriterEntry> entries = {
        {"P_level_0.obj.3dx", model}, {"P_level_0.col.3dx", model}, {"P_level_1.obj.3dx", model}};
    std::vector<BYTE> pack;
    std::string error;
    ASSERT_TRUE(BuildPack(entries, &pack, &error)) << error;
    // The stream is a temporary that closes at the end of this statement, so the whole pack is on
    // disk before it is opened below.
    std::ofstream(dir / "main.pak", std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), pack.size());

    CSceneWorld w;
    w.m_p->pfGetResPacker = FindPackerEntry;
    ASSERT_EQ(OpenPackerFile(&w.m_p->m_packer, Utf8ToUtf16((dir / "main.pak").string()).c_str(), 0), RESULT_OK);
    // The prefix P and the level's index form the entry names, such as P_level_0.obj.3dx.
    CopyString(w.m_pData->m_szRawPrefix, GAME_PATH_UNITS, u"P");
    CTestLevel* a = new CTestLevel(w.m_p, 0);
    CTestLevel* b = new CTestLevel(w.m_p, 1);
    w.SetLevels({a, b});
    ASSERT_EQ(a->Init(), RESULT_OK);
    ASSERT_EQ(b->Init(), RESULT_OK);
    ASSERT_EQ(a->LoadFiles(), RESULT_OK);
    EXPECT_EQ(a->m_bLoaded, 1);
    EXPECT_EQ(a->m_pSceneMesh->m_dwPartCount, 1u);
    EXPECT_EQ(a->m_pCollisionMesh->m_dwVertexCount, 3u);
    EXPECT_EQ(b->LoadFiles(), RESULT_FAILED); // no collision mesh in the pack
    EXPECT_EQ(b->m_bLoaded, 0);
    ASSERT_EQ(a->UnloadFiles(), RESULT_OK);
    EXPECT_EQ(a->m_bLoaded, 0);
    // Unloading empties the mesh but keeps the mesh object, so its part count can still be read.
    EXPECT_EQ(a->m_pSceneMesh->m_dwPartCount, 0u);
    // The pack is closed before its directory is removed, since Windows normally refuses to delete
    // a file that is still open.
    ClosePackerFile(&w.m_p->m_packer);
    fs::remove_all(dir);
}
