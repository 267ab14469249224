// The hidden-object level's test world: a plain toolbar, logged particles and a level read through its writers.
#include "HiddenObjectsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/SharedInfos.h"
#include "support/BufferStream.h"

namespace hidden_test
{
namespace
{
// Text of a point for the log. %g drops trailing zeros, so (70, 20) is logged as "70 20"; z is
// left out.
std::string Point(const vec3* p)
{
    char s[48];
    std::snprintf(s, sizeof(s), "%g %g", p->x, p->y);
    return s;
}
} // namespace

// The log is borrowed and must outlive the toolbar. With the menubar width and both layout heights
// at zero, the toolbar has no extent of its own.
CListToolbar::CListToolbar(SSharedInfos* p, Log* pLog) : CToolbar(p), m_pLog(pLog)
{
    m_fMenubarWidth = 0.0f;
    m_layouts[0].fHeight = 0.0f;
    m_layouts[1].fHeight = 0.0f;
}

HRESULT CListToolbar::SetLayout(INT iLayout)
{
    // Asking for the current layout fails and is not logged, so the log holds real changes only.
    if (iLayout == m_iLayout)
        return RESULT_FAILED;
    m_iLayout = iLayout;
    m_pLog->push_back("layout " + std::to_string(iLayout));
    return RESULT_OK;
}

// m_dwEntryCount mirrors the size of m_entries. Whatever adds or removes an entry has to update
// both.
void CListToolbar::Clear()
{
    m_entries.clear();
    m_dwEntryCount = 0;
}

// Keeps one entry per key and counts repeats: adding key 5 twice gives "5x2" with an entry count
// of 1. The log line is written before the search, so a repeated key is still logged each time.
void CListToolbar::AddObject(INT iKey, WORD, WORD wImage, FLOAT fWidth, FLOAT fHeight, BYTE bAnimate)
{
    char s[80];
    std::snprintf(s, sizeof(s), "add %d image %u size %g %g animate %d", iKey, unsigned(wImage), fWidth, fHeight,
                  int(bAnimate));
    m_pLog->push_back(s);
    for (SEntry& e : m_entries)
        if (e.iKey == iKey)
        {
            ++e.iCount;
            return;
        }
    m_entries.push_back({iKey, 1});
    m_dwEntryCount = DWORD(m_entries.size());
}

// Returns true only when this find removes the last entry of the whole list. With "5x2" alone, the
// first find leaves "5x1" and returns false; the second erases the entry and returns true. An
// unknown key is logged but changes nothing.
bool CListToolbar::OnObjectFound(INT iKey, WORD, DWORD dwObject, BYTE)
{
    m_pLog->push_back("found " + std::to_string(iKey) + " object " + std::to_string(dwObject));
    // The key test must come first in the condition, since the decrement would otherwise hit
    // entries of other keys. Returning right after the erase avoids going on with a shifted index.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].iKey == iKey && --m_entries[i].iCount <= 0)
        {
            m_entries.erase(m_entries.begin() + long(i));
            m_dwEntryCount = DWORD(m_entries.size());
            return m_entries.empty();
        }
    return false;
}

// Tells only whether the key is listed, not its position or count.
BYTE CListToolbar::FindObject(INT iKey)
{
    for (const SEntry& e : m_entries)
        if (e.iKey == iKey)
            return 1;
    return 0;
}

void CListToolbar::HighlightObject(INT iKey)
{
    m_pLog->push_back("highlight " + std::to_string(iKey));
}

// Counts objects, not entries: "5x2 7x1" gives 3 while m_dwEntryCount is 2.
INT CListToolbar::GetTotalCount()
{
    INT n = 0;
    for (const SEntry& e : m_entries)
        n += e.iCount;
    return n;
}

// Lists the entries in the order in which their keys were first added, for comparison with a
// single string.
std::string CListToolbar::Entries() const
{
    std::string s;
    for (const SEntry& e : m_entries)
        s += (s.empty() ? "" : " ") + std::to_string(e.iKey) + "x" + std::to_string(e.iCount);
    return s;
}

// The effects draw nothing; they log position and part and ignore the other arguments, so a change
// in those does not show in the log.
HRESULT CEffectParticules::ExplodeUp(const vec3* pAt, DWORD, DWORD dwFirstPart, DWORD, FLOAT, DWORD, const FLOAT*)
{
    m_pLog->push_back("burst " + Point(pAt) + " part " + std::to_string(dwFirstPart));
    return RESULT_OK;
}

HRESULT CEffectParticules::AddTrail(const vec3* pFrom, const vec3* pTo, DWORD, DWORD dwPart, DWORD, FLOAT, DWORD,
                                    const FLOAT*)
{
    m_pLog->push_back("trail " + Point(pFrom) + " -> " + Point(pTo) + " part " + std::to_string(dwPart));
    return RESULT_OK;
}

// Each call hands out the next higher number as handle. RemoveEmitter logs that number, which lets
// a test tell which pulse was stopped.
PARTICULE_HANDLE CEffectParticules::StartPulse(const vec3* pAt, DWORD, DWORD dwPart, DWORD, FLOAT, BYTE, DWORD,
                                               const FLOAT*)
{
    m_pLog->push_back("pulse " + Point(pAt) + " part " + std::to_string(dwPart));
    return ++m_dwIssued;
}

HRESULT CEffectParticules::RemoveEmitter(PARTICULE_HANDLE hEmitter)
{
    m_pLog->push_back("stop " + std::to_string(hEmitter));
    return RESULT_OK;
}

// The rectangle serves twice: its middle becomes the object's centre and sparkle point, and the
// rectangle itself is kept for the meshes in MakeLevel. {50, 0, 90, 40} gives the centre (70, 20,
// 0).
SPlaced Placed(DWORD dwKind, DWORD dwKey, scenetest::SRect rect, DWORD dwFlags)
{
    SPlaced placed = {scenetest::Object(dwKind, dwKey, dwFlags), rect};
    placed.object.vCentre = {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2, 0.0f};
    placed.object.vSparkle = placed.object.vCentre;
    return placed;
}

SStageBaseFile BaseStage()
{
    return SStageBaseFile{};
}

// Gives each mode its own burst, sparkle and sound numbers so that a mix-up of modes is visible.
// The per-object lists keep their defaults, which the writer accepts.
SHiddenObjectsStageFile HiddenStage(DWORD dwInitialMode)
{
    SHiddenObjectsStageFile stage;
    stage.dwInitialMode = dwInitialMode;
    for (DWORD m = 0; m < MODE_BLOCK_COUNT; ++m)
    {
        stage.modes[m].byBurstKind = BYTE(m);
        stage.modes[m].bySparkleKind = BYTE(m);
        stage.wFoundSounds[m] = WORD(10 + m);
        stage.wGroupSounds[m] = WORD(20 + m);
    }
    stage.wGhostSound = 30;
    return stage;
}

CHiddenWorld::CHiddenWorld()
{
    // Toolbar and particles share one log with the test world, so the order of events between them
    // can be checked. This class owns both objects; the world only gets plain pointers to them.
    m_pToolbar = std::make_unique<CListToolbar>(w.m_p, &w.m_log);
    m_pParticules = std::make_unique<CEffectParticules>(w.m_p, &w.m_log);
    w.m_pWorld->m_pToolbar = m_pToolbar.get();
    w.m_pWorld->m_pParticules = m_pParticules.get();
    w.m_pWorld->m_iScreenState = 33;
    w.m_pWorld->m_fZoom = 1.0f;
}

CHiddenWorld::~CHiddenWorld()
{
    // The body runs before the members are destroyed, so the world never keeps pointers to a
    // deleted toolbar or particle object.
    w.m_pWorld->m_pToolbar = nullptr;
    w.m_pWorld->m_pParticules = nullptr;
}

std::vector<BYTE> CHiddenWorld::LevelBytes(const std::vector<SPlaced>& objects, const SLevelBaseFile& base,
                                           const SHiddenObjectsFile& part, const std::vector<WORD>& order)
{
    SElementDefinition definition;
    definition.order = order;
    definition.fBackgroundWidth = 1024.0f;
    definition.fBackgroundHeight = 768.0f;
    for (const SPlaced& placed : objects)
        definition.objects.push_back(placed.object);
    return scenetest::Bytes(
        [&](CStream* s)
        {
            // The order must match what ReadDefinition reads, and && stops at the first part that
            // fails. The object count is passed along because the hidden-object writer checks its
            // list lengths against it.
            return WriteElementDefinition(s, definition) && WriteLevelBase(s, base) &&
                   WriteHiddenObjectsPart(s, part, DWORD(objects.size()));
        });
}

// Builds a level that can be played, and has to come before Click and Settle, which use m_pLevel.
// The tested level has index 0; the others are plain test levels that serve as targets for
// next-level fields.
CHiddenObjectsLevel* CHiddenWorld::MakeLevel(const std::vector<SPlaced>& objects, const SLevelBaseFile& base,
                                             const SHiddenObjectsFile& part, DWORD dwLevels,
                                             const std::vector<WORD>& order)
{
    m_pLevel = new CHiddenObjectsLevel(w.m_p, 0);
    std::vector<CLevel*> levels = {m_pLevel};
    for (DWORD i = 1; i < dwLevels; ++i)
        levels.push_back(new scenetest::CTestLevel(w.m_p, WORD(i)));
    w.SetLevels(levels);
    // EXPECT is used because the ASSERT macros of GoogleTest need a function that returns void.
    // Later steps therefore run even after a failed read.
    EXPECT_EQ(m_pLevel->Init(), RESULT_OK);
    fixtures::CBufferStream stream(LevelBytes(objects, base, part, order));
    EXPECT_EQ(m_pLevel->ReadDefinition(&stream), RESULT_OK) << m_pLevel->GetReadError();
    std::vector<scenetest::SRect> rects;
    for (const SPlaced& placed : objects)
        rects.push_back(placed.rect);
    // The level bytes carry no meshes here, so they are built after the read. Quad i must belong
    // to object i, hence the same order as in the objects list.
    scenetest::MakeQuadMesh(m_pLevel->m_pCollisionMesh, rects);
    scenetest::MakeQuadMesh(m_pLevel->m_pSceneMesh, rects);
    return m_pLevel;
}

// Takes the press point apart from the release point, so a test can also imitate a drag. The mouse
// fields are set first so that OnClick finds them up to date.
HRESULT CHiddenWorld::Click(FLOAT fX, FLOAT fY, FLOAT fPressX, FLOAT fPressY)
{
    w.m_p->m_fMousePressX = fPressX;
    w.m_p->m_fMousePressY = fPressY;
    w.m_p->m_fMouseX = fX;
    w.m_p->m_fMouseY = fY;
    return m_pLevel->OnClick(fX, fY);
}

// Runs a fixed number of transition steps and does not check whether the transition has ended, so
// the caller must pass enough frames.
void CHiddenWorld::Settle(int nFrames)
{
    for (int i = 0; i < nFrames; ++i)
        m_pLevel->UpdateTransition();
}
} // namespace hidden_test
