// CLevel: the level file's base part, stages and their actions, texts, ambient sounds, stars, arrows, tutorial
// page navigation and the level's state and progress records.
#include "game/scene/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/audio/AudioSound.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DObject.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/levels/ObjectKinds.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"

namespace
{
constexpr double TWO_TO_32 = 4294967296.0;
constexpr float PI = 3.14159265358979f;
// Bytes of a base stage record without its arrow sounds, with every action empty.
constexpr DWORD STAGE_BASE_MIN_BYTES = 358;
// Tries a star gets to keep its distance from the earlier ones; the last candidate stays after that.
constexpr int STAR_PLACEMENT_TRIES = 64;
// Draws ShowNextStar makes before it takes the next star in order.
constexpr int STAR_PICK_TRIES = 64;
// The texts of a stage that the level's state holds, in saved order.
constexpr int SAVED_TEXTS = 5;

// Returns a pointer into the stage itself, so WriteState reads and ReadState assigns through the
// same lookup. The array order is the order in the save data: moving an entry would swap texts in
// existing saves. i must be 0 to 4. The time-out text is not part of this list.
STextRecord* SavedText(SStageBase* pStage, int i)
{
    STextRecord* apText[SAVED_TEXTS] = {&pStage->objective, &pStage->entryText, &pStage->waitingText,
                                        &pStage->leaveText, &pStage->leaveWaitingText};
    return apText[i];
}

// A draw r of the generator scaled to [0, range): r x range / 2^32.
double Draw(SSharedInfos* p, double range)
{
    // Dividing by 2^32 instead of the largest draw keeps the result below the range: a draw of
    // 2^31 with range 10 gives 5.0. A range of 0 gives 0, so equal bounds yield exactly that
    // bound.
    return double(GetRandom(p)) * range / TWO_TO_32;
}

// Takes the pointer by reference so the field in the stage record becomes null, and a second pass
// over the same record deletes nothing.
template <typename T> void DeleteAction(T*& pAction)
{
    delete pAction;
    pAction = nullptr;
}

// Applies an action with -1 when it exists.
void ApplyAction(CStageAction* pAction)
{
    if (pAction)
        pAction->Apply(ACTION_NO_LEVEL);
}
} // namespace

// Reads 4 + 1 + 4 + 1 bytes in a fixed order, for level files as well as saves. The chain stops at
// the first failed read, so a record can be left half filled; ReadState therefore reads into
// temporary records first.
bool ReadTextRecord(CStream* pStream, STextRecord* pRecord)
{
    return ReadI32(pStream, &pRecord->iStringIndex) && ReadU8(pStream, &pRecord->bRepeat) &&
           ReadI32(pStream, &pRecord->iSecond) && ReadU8(pStream, &pRecord->bDone);
}

// Must keep the order and widths of ReadTextRecord, since both the level file and the saved state
// go through this pair.
bool WriteTextRecord(CStream* pStream, const STextRecord& record)
{
    return WriteI32(pStream, record.iStringIndex) && WriteU8(pStream, record.bRepeat) &&
           WriteI32(pStream, record.iSecond) && WriteU8(pStream, record.bDone);
}

CLevel::CLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_LEVEL;
}

CLevel::~CLevel()
{
    // After Release this finds null pointers and zero counts and frees nothing twice.
    FreeLevelTables();
}

// Puts every pointer back to null and every count to 0, so it can run again from Release and then
// from the destructor.
void CLevel::FreeLevelTables()
{
    FreeStageTables();
    // The queue comes from the C allocator, as in ReadState, which also holds it with std::free;
    // the stars come from new[] and need delete[].
    std::free(m_piPopupQueue);
    m_piPopupQueue = nullptr;
    m_dwPopupCount = 0;
    delete[] m_pStars;
    m_pStars = nullptr;
    m_wStarCount = 0;
    // Keeps the index from naming an entry of the array just deleted.
    m_wCurrentStar = LEVEL_NO_STAR;
}

// The records lie in a raw calloc block, so no destructor runs for them: what the base part owns
// has to be deleted by hand before the block goes. Tables that a derived kind hangs behind the
// base part are not touched here.
void CLevel::FreeStageTables()
{
    // Also works after a read that failed halfway: records not reached yet are still zero from
    // calloc, and deleting a null pointer does nothing.
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SStageBase* s = StageAt(i);
        if (!s)
            continue;
        DeleteAction(s->pEntryShow);
        DeleteAction(s->pEntryHide);
        DeleteAction(s->pEntryDeactivate);
        DeleteAction(s->pEntryActivate);
        DeleteAction(s->pEntryHideTooltip);
        DeleteAction(s->pEntryShowTooltip);
        DeleteAction(s->pResetHideTooltip);
        DeleteAction(s->pResetShowTooltip);
        DeleteAction(s->pResetSetStage);
        DeleteAction(s->pResetShow);
        DeleteAction(s->pResetHide);
        DeleteAction(s->pResetDeactivate);
        DeleteAction(s->pResetActivate);
        delete[] s->pwArrowSounds;
        s->pwArrowSounds = nullptr;
    }
    // Matches the calloc in AllocStageRecords. The stage size and count go back to 0 with it, so
    // StageAt answers null from here on.
    std::free(m_pStages);
    m_pStages = nullptr;
    m_nStageSize = 0;
    m_dwStageCount = 0;
    delete[] m_pArrows;
    m_pArrows = nullptr;
    m_dwArrowCount = 0;
}

// Allocates the table for a kind whose record starts with SStageBase and may be longer. It refuses
// to replace an existing table, so FreeStageTables must come first. The stage count stays 0 here;
// ReadDefinition sets it, and until then StageAt finds no stage.
HRESULT CLevel::AllocStageRecords(DWORD dwCount, size_t nRecordSize)
{
    if (m_pStages || nRecordSize < sizeof(SStageBase) || dwCount == 0)
        return RESULT_FAILED;
    // The zero fill matters: the owned pointers start as null, which FreeStageTables and the null
    // tests on actions and arrow sounds rely on.
    m_pStages = std::calloc(dwCount, nRecordSize);
    if (!m_pStages)
        return RESULT_FAILED;
    m_nStageSize = nRecordSize;
    return RESULT_OK;
}

// Answers null without a table or past the last stage, so callers can pass an unchecked index and
// test the result.
SStageBase* CLevel::StageAt(DWORD dwStage) const
{
    if (!m_pStages || dwStage >= m_dwStageCount)
        return nullptr;
    // Steps by the real record size of the kind, not by sizeof(SStageBase): with 600-byte records,
    // stage 2 starts at byte 1200. Plain array indexing on the base type would land inside another
    // record.
    return reinterpret_cast<SStageBase*>(static_cast<BYTE*>(m_pStages) + size_t(dwStage) * m_nStageSize);
}

// Null when the level has no stages, which is a valid definition; callers have to test it.
SStageBase* CLevel::CurrentStage()
{
    return GetStage(m_dwCurrentStage);
}

HRESULT CLevel::Init()
{
    if (CSceneObjectsElement::Init() < 0)
        return RESULT_FAILED;
    INT iStars = 0;
    if (m_pSharedInfos->m_pGameParam)
        iStars = m_pSharedInfos->m_pGameParam->ReadInt(u"STARS", u"STARS_COUNT_PER_LEVEL", 0);
    // 0xFFFF is the "no star" value of the current star.
    const WORD wStars = iStars <= 0 ? 0 : (iStars >= 0xFFFF ? 0xFFFE : WORD(iStars));
    // The count was clamped first: -3 becomes 0 and 70000 becomes 65534. The old array is dropped
    // before the new one is made, so a repeated Init does not leak it.
    delete[] m_pStars;
    // The trailing parentheses zero the records, so the stars have no flags and no alpha until
    // PlaceStars fills them.
    m_pStars = wStars ? new (std::nothrow) SStarRecord[wStars]() : nullptr;
    if (wStars && !m_pStars)
        return RESULT_FAILED;
    m_wStarCount = wStars;
    m_wCurrentStar = LEVEL_NO_STAR;
    return RESULT_OK;
}

HRESULT CLevel::Release()
{
    // The level's own tables go before the base class releases its part.
    FreeLevelTables();
    return CSceneObjectsElement::Release();
}

void CLevel::Render() {}

HRESULT CLevel::LoadFiles()
{
    if (LoadElementMesh(m_pSceneMesh, u"%s_level_%d.obj.3dx") < 0 ||
        LoadElementMesh(m_pCollisionMesh, u"%s_level_%d.col.3dx") < 0)
        return RESULT_FAILED;
    // Positions are drawn only while no star is current. After UnloadFiles and a new load, or with
    // a current star taken from a progress record, the existing positions stay.
    if (LevelHasStars() && m_wCurrentStar == LEVEL_NO_STAR)
        PlaceStars();
    // Set last, so a level with a missing mesh does not count as loaded.
    m_bLoaded = 1;
    return RESULT_OK;
}

// Drops the mesh contents only. The mesh pointers, stages, stars and current star stay, so
// LoadFiles can bring the level back as it was.
HRESULT CLevel::UnloadFiles()
{
    m_bLoaded = 0;
    if (m_pSceneMesh)
        m_pSceneMesh->Release();
    if (m_pCollisionMesh)
        m_pCollisionMesh->Release();
    return RESULT_OK;
}

// Writes the base state, mode, current stage, objective text, popup queue, two flags, the stage
// count and then five texts per stage. ReadState takes them back in this order, so both change
// together.
HRESULT CLevel::WriteState(CStream* pStream)
{
    if (CSceneObjectsElement::WriteState(pStream) < 0)
        return RESULT_FAILED;
    if (!WriteI32(pStream, m_iMode) || !WriteU32(pStream, m_dwCurrentStage) || !WriteI32(pStream, m_iObjectiveText) ||
        !WriteQueuedTexts(pStream, m_piPopupQueue, m_dwPopupCount))
        return RESULT_FAILED;
    if (!WriteU8(pStream, m_bStageCompleted) || !WriteU8(pStream, m_bTimeOver) || !WriteU32(pStream, m_dwStageCount))
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SStageBase* pStage = GetStage(i);
        // A stage that cannot be found still writes five "no text" records. The reader derives the
        // number of records from the stage count, so 3 stages must be followed by exactly 15.
        for (int t = 0; t < SAVED_TEXTS; ++t)
            if (!WriteTextRecord(pStream, pStage ? *SavedText(pStage, t) : STextRecord{-1, 0, 0, 0}))
                return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Reads the level's part into locals and assigns the members only once everything has been read. A
// failure after the base part therefore leaves the level's own members as they were. The
// definition must be loaded first, because the saved stage and stage count are checked against it.
HRESULT CLevel::ReadState(CStream* pStream, DWORD dwVersion)
{
    if (CSceneObjectsElement::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    INT iMode = 0, iObjective = 0;
    DWORD dwStage = 0, dwQueue = 0, dwStages = 0;
    if (!ReadI32(pStream, &iMode) || !ReadU32(pStream, &dwStage) || !ReadI32(pStream, &iObjective))
        return FailRead("level state");
    // Without stages the only accepted index is 0, the value ReadDefinition leaves in that case.
    if (dwStage >= m_dwStageCount && !(m_dwStageCount == 0 && dwStage == 0))
        return FailRead("saved current stage %u", unsigned(dwStage));
    INT* piQueue = nullptr;
    if (!ReadQueuedTexts(pStream, &piQueue, &dwQueue))
        return FailRead("saved queue");
    // Owns the queue during the remaining reads, so each early return below frees it.
    std::unique_ptr<INT, decltype(&std::free)> queue(piQueue, &std::free);
    BYTE bCompleted = 0, bTimeOver = 0;
    if (!ReadU8(pStream, &bCompleted) || !ReadU8(pStream, &bTimeOver) || !ReadU32(pStream, &dwStages))
        return FailRead("level state");
    // A save may hold fewer stages than the level: with 2 saved of 3, the third keeps its texts
    // from the definition. More are refused, which also bounds the vector allocated next.
    if (dwStages > m_dwStageCount)
        return FailRead("saved stage count %u", unsigned(dwStages));
    std::vector<STextRecord> texts(size_t(dwStages) * SAVED_TEXTS);
    for (STextRecord& r : texts)
        if (!ReadTextRecord(pStream, &r))
            return FailRead("saved stage texts");
    // Nothing below can fail, so the old queue can be given up now.
    std::free(m_piPopupQueue);
    m_piPopupQueue = queue.release();
    m_dwPopupCount = dwQueue;
    m_iMode = iMode;
    m_dwCurrentStage = dwStage;
    m_iObjectiveText = iObjective;
    m_bStageCompleted = bCompleted;
    m_bTimeOver = bTimeOver;
    // The texts lie stage after stage, five each: the leave text (t = 3) of stage 2 is texts[2 x 5
    // + 3], entry 13.
    for (DWORD i = 0; i < dwStages; ++i)
        if (SStageBase* pStage = GetStage(i))
            for (int t = 0; t < SAVED_TEXTS; ++t)
                *SavedText(pStage, t) = texts[size_t(i) * SAVED_TEXTS + t];
    return RESULT_OK;
}

// Holds what moves during play: the ambient timers and the stars. The played flags are those of
// the current stage alone, and the angle of the current star is not written.
HRESULT CLevel::WriteProgress(CStream* pStream)
{
    if (CSceneObjectsElement::WriteProgress(pStream) < 0)
        return RESULT_FAILED;
    SStageBase* pStage = CurrentStage();
    // Without a current stage a 0 stands for the played flag, so the record keeps the same layout.
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        if (!WriteF32(pStream, m_ambientTimers[a].fElapsed) || !WriteF32(pStream, m_ambientTimers[a].fNext) ||
            !WriteU8(pStream, pStage ? pStage->ambient[a].bPlayed : 0))
            return RESULT_FAILED;
    if (!WriteU16(pStream, m_wStarCount) || !WriteU16(pStream, m_wCurrentStar))
        return RESULT_FAILED;
    // Each star takes 20 bytes: three position values, the flags and the alpha. ReadProgress uses
    // this size in its length check.
    for (DWORD i = 0; i < m_wStarCount; ++i)
    {
        const SStarRecord& r = m_pStars[i];
        if (!WriteF32(pStream, r.vPosition.x) || !WriteF32(pStream, r.vPosition.y) ||
            !WriteF32(pStream, r.vPosition.z) || !WriteU32(pStream, r.dwFlags) || !WriteF32(pStream, r.fAlpha))
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Like ReadState, collects the level's part in locals and assigns at the end. The played flags go
// to whichever stage is current at that moment, so the saved stage must already be selected.
HRESULT CLevel::ReadProgress(CStream* pStream, DWORD dwVersion)
{
    if (CSceneObjectsElement::ReadProgress(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    SAmbientTimer timers[AMBIENT_SOUND_COUNT];
    BYTE abPlayed[AMBIENT_SOUND_COUNT];
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        if (!ReadF32(pStream, &timers[a].fElapsed) || !ReadF32(pStream, &timers[a].fNext) ||
            !ReadU8(pStream, &abPlayed[a]))
            return FailRead("ambient timers");
    WORD wCount = 0, wCurrent = 0;
    if (!ReadU16(pStream, &wCount) || !ReadU16(pStream, &wCurrent))
        return FailRead("star count");
    // Tested before the allocation, so a damaged count cannot ask for more stars than the stream
    // has bytes for: 1000 stars need 20000. A count equal to LEVEL_NO_STAR is refused because that
    // value is reserved for the index.
    if (wCount == LEVEL_NO_STAR || StreamHasFewer(pStream, uint64_t(wCount) * 20))
        return FailRead("star count %u", unsigned(wCount));
    // Either no star is current or the index lies inside the array; the star methods index
    // m_pStars with it.
    if (wCurrent != LEVEL_NO_STAR && wCurrent >= wCount)
        return FailRead("saved current star %u", unsigned(wCurrent));
    // Holds the new array until the last star is read; a failed read frees it and leaves the
    // level's stars alone.
    std::unique_ptr<SStarRecord[]> stars(wCount ? new (std::nothrow) SStarRecord[wCount]() : nullptr);
    if (wCount && !stars)
        return FailRead("star count %u", unsigned(wCount));
    for (DWORD i = 0; i < wCount; ++i)
    {
        SStarRecord& r = stars[i];
        if (!ReadF32(pStream, &r.vPosition.x) || !ReadF32(pStream, &r.vPosition.y) ||
            !ReadF32(pStream, &r.vPosition.z) || !ReadU32(pStream, &r.dwFlags) || !ReadF32(pStream, &r.fAlpha))
            return FailRead("star %u", unsigned(i));
    }
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        m_ambientTimers[a] = timers[a];
    if (SStageBase* pStage = CurrentStage())
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
            pStage->ambient[a].bPlayed = abPlayed[a];
    delete[] m_pStars;
    m_pStars = stars.release();
    // The saved count replaces the one Init took from the game parameters, so the count and the
    // array stay in step.
    m_wStarCount = wCount;
    m_wCurrentStar = wCurrent;
    return RESULT_OK;
}

// Reads the background check values through the base class, then the counts and arrows, then one
// record per stage. The counts are tested against the bytes left before memory is allocated. On
// failure the tables may be partly filled, in a form that FreeStageTables can release.
HRESULT CLevel::ReadDefinition(CStream* pStream)
{
    if (CSceneObjectsElement::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    // The camera fits the scene by dividing by the background's size.
    if (!(m_fBackgroundWidth > 0.0f) || !std::isfinite(m_fBackgroundWidth))
        return FailRead("background width");
    // Written as a negated comparison so that NaN fails as well; isfinite then refuses infinity.
    if (!(m_fBackgroundHeight > 0.0f) || !std::isfinite(m_fBackgroundHeight))
        return FailRead("background height");
    // Needed for a second read: AllocStageRecords refuses to work while a table exists.
    FreeStageTables();
    DWORD dwStages = 0, dwStart = 0, dwArrows = 0;
    if (!ReadU32(pStream, &dwStages))
        return FailRead("stage count");
    if (!ReadU32(pStream, &dwStart))
        return FailRead("start stage");
    // The start stage must exist; a level without stages has to name stage 0.
    if (dwStart >= dwStages && !(dwStages == 0 && dwStart == 0))
        return FailRead("start stage %u", unsigned(dwStart));
    if (!ReadU32(pStream, &dwArrows))
        return FailRead("arrow count");
    // Two 32-bit values per arrow. The product is taken in 64 bits because 0x20000000 arrows x 8
    // would wrap to 0 in 32 bits and pass the test.
    if (StreamHasFewer(pStream, uint64_t(dwArrows) * 8))
        return FailRead("arrow count %u", unsigned(dwArrows));
    if (dwArrows)
    {
        m_pArrows = new (std::nothrow) SLevelArrow[dwArrows]();
        if (!m_pArrows)
            return FailRead("arrow count %u", unsigned(dwArrows));
        m_dwArrowCount = dwArrows;
    }
    for (DWORD i = 0; i < dwArrows; ++i)
        if (!ReadU32(pStream, &m_pArrows[i].dwObject) || !ReadU32(pStream, &m_pArrows[i].dwTargetLevel))
            return FailRead("arrow %u", unsigned(i));
    // The smallest possible size of the stage part: with 10 stages and 3 arrows, 10 x (358 + 2 x
    // 3) = 3640 bytes. Each arrow adds a 16-bit sound to every stage.
    if (StreamHasFewer(pStream, uint64_t(dwStages) * (STAGE_BASE_MIN_BYTES + 2 * uint64_t(dwArrows))))
        return FailRead("stage count %u", unsigned(dwStages));
    // Each call adds this level's stages to a total that GetGameData shares between levels, so
    // reading a definition again adds them again.
    if (SGameData* pData = GetGameData())
        pData->m_dwTotalStages += dwStages;
    m_dwCurrentStage = dwStart;
    // Such a level keeps a null stage table, and CurrentStage answers null for it.
    if (dwStages == 0)
        return RESULT_OK;
    // The kind's hook: it makes the table with its own record size. CLevel's version fails, so a
    // level with stages needs a kind that overrides it.
    if (AllocStages(dwStages) < 0 || !m_pStages)
        return FailRead("stage table");
    // Has to come after the allocation and before the loop, because StageAt refuses indices up to
    // this count and FreeStageTables walks it.
    m_dwStageCount = dwStages;
    SSharedInfos* p = m_pSharedInfos;
    for (DWORD i = 0; i < dwStages; ++i)
    {
        SStageBase* s = GetStage(i);
        if (!s)
            return FailRead("stage table");
        // From here to the end of the loop the order of the reads is the file format;
        // WriteLevelBase writes the same sequence.
        if (!ReadU8(pStream, &s->bMissesIgnored) || !ReadU32(pStream, &s->dwCameraLock) ||
            !ReadU8(pStream, &s->bHandlesDrag) || !ReadU8(pStream, &s->bPanInverted) ||
            !ReadU8(pStream, &s->bHudHidden) || !ReadU8(pStream, &s->bObjectListHidden) ||
            !ReadF32(pStream, &s->fFirstReal) || !ReadF32(pStream, &s->fStageFactor) ||
            !ReadU8(pStream, &s->bFarEdge) || !ReadU16(pStream, &s->wStageSound))
            return FailRead("stage %u settings", unsigned(i));
        if (!ReadTextRecord(pStream, &s->objective))
            return FailRead("stage %u objective text", unsigned(i));
        if (!ReadCharField(pStream, s->szName, LEVEL_NAME_CHARS))
            return FailRead("stage %u name", unsigned(i));
        if (!ReadTextRecord(pStream, &s->entryText))
            return FailRead("stage %u entry text", unsigned(i));
        // The waiting texts are not in the file; they start as "no text".
        s->waitingText = {-1, 0, 0, 0};
        s->leaveWaitingText = {-1, 0, 0, 0};
        // Each action is stored in the record as soon as it is made, so when a later one fails the
        // earlier ones are still found and freed. The order here is that of the file, which
        // differs from the order EnterStage applies them in.
        if (!(s->pEntryShow = ReadNewStageAction<CStageActionShow>(p, pStream)) ||
            !(s->pEntryHide = ReadNewStageAction<CStageActionHide>(p, pStream)) ||
            !(s->pEntryDeactivate = ReadNewStageAction<CStageActionDeactivate>(p, pStream)) ||
            !(s->pEntryActivate = ReadNewStageAction<CStageActionActivate>(p, pStream)) ||
            !(s->pEntryHideTooltip = ReadNewStageAction<CStageActionHideTooltip>(p, pStream)) ||
            !(s->pEntryShowTooltip = ReadNewStageAction<CStageActionShowTooltip>(p, pStream)))
            return FailRead("stage %u entry actions", unsigned(i));
        if (!ReadTextRecord(pStream, &s->timeOutText))
            return FailRead("stage %u time-out text", unsigned(i));
        if (!ReadU16(pStream, &s->wTimeOutSound))
            return FailRead("stage %u time-out sound", unsigned(i));
        if (!ReadTextRecord(pStream, &s->leaveText))
            return FailRead("stage %u leave text", unsigned(i));
        // The set-stage action is third in the file, but ResetStage applies it last.
        if (!(s->pResetHideTooltip = ReadNewStageAction<CStageActionHideTooltip>(p, pStream)) ||
            !(s->pResetShowTooltip = ReadNewStageAction<CStageActionShowTooltip>(p, pStream)) ||
            !(s->pResetSetStage = ReadNewStageAction<CStageActionSetStage>(p, pStream)) ||
            !(s->pResetShow = ReadNewStageAction<CStageActionShow>(p, pStream)) ||
            !(s->pResetHide = ReadNewStageAction<CStageActionHide>(p, pStream)) ||
            !(s->pResetDeactivate = ReadNewStageAction<CStageActionDeactivate>(p, pStream)) ||
            !(s->pResetActivate = ReadNewStageAction<CStageActionActivate>(p, pStream)))
            return FailRead("stage %u reset actions", unsigned(i));
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        {
            SAmbientSound& b = s->ambient[a];
            if (!ReadF32(pStream, &b.fMinDelay) || !ReadF32(pStream, &b.fMaxDelay) || !ReadU16(pStream, &b.wSound) ||
                !ReadU8(pStream, &b.bLoop))
                return FailRead("stage %u ambient sound %u", unsigned(i), unsigned(a));
            // Not part of the file; it records during play that the sound has had its turn.
            b.bPlayed = 0;
        }
        // Entry k belongs to arrow k of m_pArrows. Without arrows the pointer stays null, which is
        // why its users test it.
        if (dwArrows)
        {
            s->pwArrowSounds = new (std::nothrow) WORD[dwArrows]();
            if (!s->pwArrowSounds || !ReadU16s(pStream, s->pwArrowSounds, dwArrows))
                return FailRead("stage %u arrow sounds", unsigned(i));
        }
        if (!ReadU8(pStream, &s->bGhostArrows))
            return FailRead("stage %u kind-8 arrows", unsigned(i));
    }
    return RESULT_OK;
}

DWORD CLevel::IsCameraLocked()
{
    const SStageBase* s = CurrentStage();
    return s ? s->dwCameraLock : 0;
}

bool CLevel::IsQuizStage()
{
    return false;
}

// 0 means the kind has no ratio of its own; CanZoom and PlaceStars then take the maximum ratio of
// the game data.
FLOAT CLevel::GetZoomRatio()
{
    return 0.0f;
}

FLOAT CLevel::GetStageFactor()
{
    const SStageBase* s = CurrentStage();
    return s ? s->fStageFactor : 1.0f;
}

bool CLevel::IgnoresMisses()
{
    const SStageBase* s = CurrentStage();
    return s && s->bMissesIgnored;
}

bool CLevel::HandlesDrag()
{
    const SStageBase* s = CurrentStage();
    return s && s->bHandlesDrag;
}

bool CLevel::IsPanInverted()
{
    const SStageBase* s = CurrentStage();
    return s && s->bPanInverted;
}

bool CLevel::IsHudHidden()
{
    const SStageBase* s = CurrentStage();
    return s && s->bHudHidden;
}

bool CLevel::IsObjectListHidden()
{
    const SStageBase* s = CurrentStage();
    return s && s->bObjectListHidden;
}

bool CLevel::IsHintRechargePaused()
{
    // The qualified call asks for the stage's own flag, even if a kind answers IsHudHidden
    // differently.
    return CLevel::IsHudHidden();
}

bool CLevel::IsHintDisabled()
{
    return CLevel::IsHudHidden() || m_iMode == INT(OBJECT_KIND_ARROW);
}

// Registers the sounds the stage needs with the sounds manager; of these only looping ambient
// sounds start here. The other ambient sounds wait for UpdateAmbientSounds. Nothing is registered
// in bonus mode.
void CLevel::PlayStageSounds()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SStageBase* s = CurrentStage();
    if (!pData || pData->m_iMode == GAME_MODE_BONUS || !pWorld || !pWorld->m_pSoundsManager || !s)
        return;
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    if (s->wTimeOutSound != SOUND_NONE)
        pSounds->AddSound(s->wTimeOutSound, 0);
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
    {
        const SAmbientSound& b = s->ambient[a];
        // A sound that could not be added is passed over, and the remaining ones are still tried.
        if (b.wSound == SOUND_NONE || pSounds->AddSound(b.wSound, b.bLoop) < 0)
            continue;
        // A looping ambient sound plays for the whole stage from its start.
        if (b.bLoop && b.wSound < pSounds->m_wSoundCount && pSounds->m_pSoundEntries[b.wSound].pSound &&
            pSounds->m_fSoundsVolume > 0.0f)
            pSounds->m_pSoundEntries[b.wSound].pSound->Play();
    }
    // The pointer test is in the loop condition because a stage of a level without arrows has no
    // sound table.
    for (DWORD k = 0; s->pwArrowSounds && k < m_dwArrowCount; ++k)
        if (s->pwArrowSounds[k] != SOUND_NONE)
            pSounds->AddSound(s->pwArrowSounds[k], 0);
}

// Restarts the waits of the stage's ambient sounds. With delays 5 to 15, a draw of a quarter of
// the range gives 5 + 2.5 = 7.5.
void CLevel::DrawAmbientTimers(SStageBase* pStage)
{
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
    {
        const SAmbientSound& b = pStage->ambient[a];
        m_ambientTimers[a].fElapsed = 0.0f;
        m_ambientTimers[a].fNext =
            FLOAT(double(b.fMinDelay) + Draw(m_pSharedInfos, double(b.fMaxDelay) - double(b.fMinDelay)));
    }
}

// For a new entry it queues the text, applies the entry actions and may offer a star; for other
// reasons these steps are left out, so they are not repeated. The ambient timers, the hint button
// and the particles are set up for whatever reason is given.
HRESULT CLevel::EnterStage(DWORD dwReason)
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld)
        return RESULT_FAILED;
    const bool bTimed = pData->m_iMode == GAME_MODE_TIMED;
    const bool bBonus = pData->m_iMode == GAME_MODE_BONUS;
    const bool bNew = dwReason == STAGE_ENTER_NEW;
    // The qualified call runs CLevel's version, which fades the clock out and clears the time-over
    // flag, even when a kind has its own StartStageClock.
    if (bTimed)
        CLevel::StartStageClock(0);
    SStageBase* s = CurrentStage();
    if (bNew && !bBonus && s)
    {
        QueueText(&s->entryText);
        pWorld->SetObjectiveText(&s->waitingText);
        ApplyAction(s->pEntryHideTooltip);
        ApplyAction(s->pEntryShowTooltip);
        ApplyAction(s->pEntryShow);
        ApplyAction(s->pEntryHide);
        ApplyAction(s->pEntryDeactivate);
        ApplyAction(s->pEntryActivate);
        // Runs after the actions, since they may have changed what a tooltip depends on. Tooltips
        // already completed are not tested again.
        for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
            if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
                if (!pTooltip->m_bCompleted)
                    pTooltip->CheckCompletion();
    }
    if (s)
        DrawAmbientTimers(s);
    CHint* pHint = pWorld->m_pHint;
    // In timed mode a star appears if stars count for the clock. A kind without stars gets one
    // hint when none is left, as it has no star to earn one with. Otherwise a star appears once
    // hints are scarce: with m_wMinStarHints at 1, one hint left shows a star and two do not.
    if (!bBonus && bNew && pHint)
    {
        if (bTimed)
        {
            if (!StarsIgnoreClock())
                ShowNextStar();
            if (pHint->m_wHintsLeft == 0)
                pHint->AddHints(1);
        }
        else if (HasNoStars())
        {
            if (pHint->m_wHintsLeft == 0)
                pHint->AddHints(1);
        }
        else if (pHint->m_wHintsLeft <= pHint->m_wMinStarHints)
            ShowNextStar();
    }
    if (!bBonus && pHint)
        pHint->SetEnabled(UsesHints() ? 1 : 0);
    if (pWorld->m_pParticules)
        pWorld->m_pParticules->Clear();
    return RESULT_OK;
}

// Puts the stage back to its start: reset actions, ambient sounds, found objects and the current
// star.
void CLevel::ResetStage()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SStageBase* s = CurrentStage();
    // A completed stage skips its reset actions; OnTimeOut also sets this flag, so they are
    // skipped after a time-out too. The sounds and objects below are reset either way.
    if (s && !m_bStageCompleted)
    {
        ApplyAction(s->pResetHideTooltip);
        ApplyAction(s->pResetShowTooltip);
        ApplyAction(s->pResetShow);
        ApplyAction(s->pResetHide);
        ApplyAction(s->pResetDeactivate);
        ApplyAction(s->pResetActivate);
        ApplyAction(s->pResetSetStage);
        for (DWORD t = 0; pWorld && pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
            if (CTooltip* pTooltip = pWorld->m_ppTooltips[t])
                if (!pTooltip->m_bCompleted)
                    pTooltip->CheckCompletion();
    }
    if (s)
    {
        DrawAmbientTimers(s);
        // Lets sounds that play once per stage be heard again.
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
            s->ambient[a].bPlayed = 0;
    }
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        SSceneObject& o = m_pObjects[i];
        // Ends a running fade first, so the flags edited below are in a settled state.
        SettleObjectFade(&o);
        // A found hidden object becomes clickable and not done again, and its visible bit is
        // flipped rather than set: one that vanished when found reappears, and one that appeared
        // when found vanishes.
        if ((o.dwFlags & OBJECT_DONE) && o.dwKind == OBJECT_KIND_HIDDEN)
            o.dwFlags = ((o.dwFlags | OBJECT_CLICKABLE) & ~OBJECT_DONE) ^ OBJECT_VISIBLE;
        o.dwFlags &= ~(OBJECT_TRIGGER | OBJECT_OVERLAY);
    }
    // LEVEL_NO_STAR is above any star count, so UpdateStars, RenderStar and ClickStar do nothing
    // until ShowNextStar picks a star. It also makes the next LoadFiles draw new positions.
    m_wCurrentStar = LEVEL_NO_STAR;
}

bool CLevel::StartsAtFarEdge()
{
    const SStageBase* s = CurrentStage();
    return s && s->bFarEdge;
}

DWORD CLevel::GetTutorialKind()
{
    return TUTORIAL_KIND_ALL;
}

bool CLevel::ResetsTutorialOnEntry()
{
    return false;
}

// The default switches stars off: LevelHasStars stays false until a kind overrides this, whatever
// the star count is.
bool CLevel::HasNoStars()
{
    return true;
}

// When true, a star click earns a hint even in timed mode, and EnterStage shows no star there.
// When false, a timed star adds seconds to the clock.
bool CLevel::StarsIgnoreClock()
{
    return true;
}

bool CLevel::UsesHints()
{
    return true;
}

// A kind overrides this with a call to AllocStageRecords and the size of its own record. Without
// that, ReadDefinition accepts only levels of 0 stages.
HRESULT CLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CLevel::GetStage(DWORD dwStage)
{
    return StageAt(dwStage);
}

// The base level runs without a clock, so "start" means fading out one that is still shown. The
// argument is not used.
void CLevel::StartStageClock(DWORD)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (pWorld && pWorld->m_pClock)
        pWorld->m_pClock->FadeOut();
    m_bTimeOver = 0;
}

// Running out of time also ends the stage; m_bTimeOver tells this end apart from a solved one.
void CLevel::OnTimeOut()
{
    m_bStageCompleted = 1;
    m_bTimeOver = 1;
}

// Silences the ambient sounds of the current stage, then tells the world. A level without a stage
// or sounds manager skips the first step but still completes the game.
void CLevel::CompleteGame()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld)
        return;
    SStageBase* s = CurrentStage();
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    if (pWorld->m_pAudioEngine && pSounds && s)
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        {
            const WORD wSound = s->ambient[a].wSound;
            // The index comes from the level file, so it is tested before it is used on the sound
            // entries.
            if (wSound == SOUND_NONE || wSound >= pSounds->m_wSoundCount)
                continue;
            SSoundEntry& e = pSounds->m_pSoundEntries[wSound];
            if (e.dwState == SOUND_STATE_IN_USE)
                e.dwState = 3;
            if (e.pSound)
                e.pSound->Stop();
        }
    pWorld->OnGameCompleted(0);
}

INT CLevel::UpdateTransition()
{
    return 0;
}

// Draws the arrow objects; object i uses part i of the scene mesh, so the two orders must agree.
void CLevel::RenderOverlay()
{
    const SGameData* pData = GetGameData();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!pData || !pMath || !m_pSceneMesh)
        return;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.dwKind != OBJECT_KIND_ARROW)
            continue;
        FLOAT m[16];
        // A fresh copy for each arrow, otherwise the shift of one arrow would add to the next. The
        // shift is the look offset times the object's parallax: 10 x 0.5 moves it by 5.
        std::memcpy(m, pData->m_matScene, sizeof(m));
        pMath->MatrixTranslate(m, pData->m_vLook.x * o.fParallaxX, pData->m_vLook.y * o.fParallaxY, 0.0f);
        m_pSceneMesh->SetMatrix(m);
        DrawObjectPart(m_pSceneMesh, i, &o);
    }
}

INT CLevel::OnLeave()
{
    return 0;
}

INT CLevel::OnHintCharged()
{
    return 0;
}

// Spends no hint itself. It offers the next star when few hints are left, in normal mode or, for
// kinds whose stars ignore the clock, in the other modes too.
HRESULT CLevel::UseHint()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld || !pWorld->m_pHint)
        return RESULT_OK;
    if ((StarsIgnoreClock() || pData->m_iMode == GAME_MODE_NORMAL) &&
        pWorld->m_pHint->m_wHintsLeft <= pWorld->m_pHint->m_wMinStarHints && LevelHasStars())
        ShowNextStar();
    return RESULT_OK;
}

INT CLevel::GetFirstTutorialPage()
{
    return 0;
}

INT CLevel::GetLastTutorialPage()
{
    return 0;
}

bool CLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

// Shows the first page without asking whether it is skipped; both parameters are unused here.
HRESULT CLevel::StartTutorial(BYTE*, DWORD)
{
    SGameData* pData = GetGameData();
    if (!pData)
        return RESULT_FAILED;
    pData->m_iTutorialPage = GetFirstTutorialPage();
    ShowTutorialText();
    return RESULT_OK;
}

// Steps back over skipped pages in one downward pass. From page 3 with page 2 skipped, iPage goes
// 2, then 1, and the answer is true. From page 1 with page 0 skipped it falls to -1, below the
// first page, and the answer is false.
bool CLevel::HasPrevTutorialPage()
{
    const SGameData* pData = GetGameData();
    if (!pData)
        return false;
    INT iPage = pData->m_iTutorialPage - 1;
    for (INT p = GetLastTutorialPage(); p >= GetFirstTutorialPage(); --p)
        if (p == iPage && IsTutorialPageSkipped(p))
            --iPage;
    return iPage >= GetFirstTutorialPage();
}

// Must find the same page as HasPrevTutorialPage, so a change to one walk belongs in both. With no
// earlier page the current one stays.
HRESULT CLevel::PrevTutorialPage()
{
    SGameData* pData = GetGameData();
    if (!pData)
        return RESULT_FAILED;
    INT iPage = pData->m_iTutorialPage - 1;
    for (INT p = GetLastTutorialPage(); p >= GetFirstTutorialPage(); --p)
        if (p == iPage && IsTutorialPageSkipped(p))
            --iPage;
    if (iPage < GetFirstTutorialPage())
        return RESULT_FAILED;
    pData->m_iTutorialPage = iPage;
    ShowTutorialText();
    return RESULT_OK;
}

// The upward pass lets iPage move on as p reaches it, so neighbouring skipped pages are passed
// together: with pages 0 to 3, from page 1 with 2 and 3 skipped, it ends at 4 and there is no next
// page.
bool CLevel::HasNextTutorialPage()
{
    const SGameData* pData = GetGameData();
    if (!pData)
        return false;
    INT iPage = pData->m_iTutorialPage + 1;
    for (INT p = GetFirstTutorialPage(); p <= GetLastTutorialPage(); ++p)
        if (p == iPage && IsTutorialPageSkipped(p))
            ++iPage;
    return iPage <= GetLastTutorialPage();
}

// Uses the walk of HasNextTutorialPage and stores the page before ShowTutorialText, which takes no
// page argument.
HRESULT CLevel::NextTutorialPage()
{
    SGameData* pData = GetGameData();
    if (!pData)
        return RESULT_FAILED;
    INT iPage = pData->m_iTutorialPage + 1;
    for (INT p = GetFirstTutorialPage(); p <= GetLastTutorialPage(); ++p)
        if (p == iPage && IsTutorialPageSkipped(p))
            ++iPage;
    if (iPage > GetLastTutorialPage())
        return RESULT_FAILED;
    pData->m_iTutorialPage = iPage;
    ShowTutorialText();
    return RESULT_OK;
}

void CLevel::ShowTutorialText() {}

void CLevel::RenderTutorial() {}

void CLevel::RenderSolution() {}

bool CLevel::CanZoom()
{
    // A locked camera rules zooming out, and so does a stage that uses drags for itself.
    if (IsCameraLocked() || HandlesDrag())
        return false;
    FLOAT fRatio = GetZoomRatio();
    if (fRatio == 0.0f)
    {
        const SGameData* pData = GetGameData();
        fRatio = pData ? pData->m_fMaxZoomRatio : 1.0f;
    }
    // A ratio of exactly 1 leaves nothing to zoom between.
    return fRatio != 1.0f;
}

bool CLevel::IsBoardSettling()
{
    return false;
}

bool CLevel::IsDark()
{
    return false;
}

// More than a getter: it makes the stage's objective the level's current one and uses up a text
// that does not repeat. Later calls then return the remembered index. A negative iStage means the
// current stage. In bonus mode, or for a stage that does not exist, the remembered text is
// returned unchanged.
INT CLevel::GetObjectiveText(INT iStage)
{
    const SGameData* pData = GetGameData();
    SStageBase* s = GetStage(iStage < 0 ? m_dwCurrentStage : DWORD(iStage));
    if (s && !s->objective.bDone && s->objective.iStringIndex != -1 && pData && pData->m_iMode != GAME_MODE_BONUS)
    {
        m_iObjectiveText = s->objective.iStringIndex;
        if (!s->objective.bRepeat)
            s->objective.bDone = 1;
    }
    return m_iObjectiveText;
}

void CLevel::PushPopupText(INT iStringIndex)
{
    PushQueuedText(&m_piPopupQueue, &m_dwPopupCount, iStringIndex);
}

// Looks at the front of the queue without removing it; PopPopupText does that.
INT CLevel::GetPopupText()
{
    return FirstQueuedText(m_piPopupQueue, m_dwPopupCount);
}

void CLevel::PopPopupText()
{
    PopQueuedText(m_piPopupQueue, &m_dwPopupCount);
}

void CLevel::QueueText(STextRecord* pRecord)
{
    const SGameData* pData = GetGameData();
    // Returning before bDone is touched means a text suppressed in bonus mode is not used up.
    if (!pRecord || pRecord->bDone || pRecord->iStringIndex == -1 || !pData || pData->m_iMode == GAME_MODE_BONUS)
        return;
    PushPopupText(pRecord->iStringIndex);
    // A text without repeat is queued once. The flag is saved for the entry and leave texts, so
    // they do not come back after loading.
    pRecord->bDone = pRecord->bRepeat ? 0 : 1;
}

void CLevel::PlayButtonSound(WORD wSound)
{
    PlaySound(wSound, 1);
}

// Advances the wait of each ambient sound by the frame's time factor, plays it when the wait is
// over and draws the next wait. Sounds marked as played are left out until ResetStage or
// RearmAmbientSounds clears the mark.
void CLevel::UpdateAmbientSounds()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SStageBase* s = CurrentStage();
    if (!pData || pData->m_iMode == GAME_MODE_BONUS || !pWorld || !pWorld->m_pAudioEngine || !s)
        return;
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
    {
        SAmbientSound& b = s->ambient[a];
        SAmbientTimer& t = m_ambientTimers[a];
        if (b.wSound == SOUND_NONE || b.bPlayed)
            continue;
        t.fElapsed = FLOAT(double(t.fElapsed) + m_pSharedInfos->m_dTimeFactor);
        if (!(t.fElapsed > t.fNext))
            continue;
        CAudioSound* pSound = nullptr;
        if (pSounds && pSounds->m_pSoundEntries && pSounds->m_wSoundCount)
            pSound = pSounds->m_pSoundEntries[b.wSound < pSounds->m_wSoundCount ? b.wSound : 0].pSound;
        // A sound still running is not started again on top of itself, such as a loop that
        // PlayStageSounds began.
        if (!pSound || !pSound->IsPlaying())
            PlaySound(b.wSound, 1);
        // Loops start once, and equal delays also mean a single play: 30 and 30 plays once after
        // 30, while 10 and 20 keeps repeating with a new wait each time.
        if (b.bLoop || b.fMinDelay == b.fMaxDelay)
            b.bPlayed = 1;
        t.fNext = FLOAT(double(b.fMinDelay) + Draw(m_pSharedInfos, double(b.fMaxDelay) - double(b.fMinDelay)));
        t.fElapsed = 0.0f;
    }
}

// Lets loops that have had their turn start again in the same stage; one-time sounds keep their
// mark.
void CLevel::RearmAmbientSounds()
{
    SStageBase* s = CurrentStage();
    if (!s)
        return;
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        if (s->ambient[a].bPlayed && s->ambient[a].bLoop)
        {
            s->ambient[a].bPlayed = 0;
            // A wait of 0 is exceeded by the first positive time step, so the loop returns at the
            // next update without its usual delay.
            m_ambientTimers[a] = {0.0f, 0.0f};
        }
}

bool CLevel::LevelHasStars()
{
    // At least two stars are needed because ShowNextStar moves to a different one; with a single
    // star there is none to move to.
    return m_pStars && m_wStarCount >= 2 && !HasNoStars();
}

// Works out the rectangle open to stars in scene coordinates, then draws each position in it. If
// the player can pan and zoom, that is the whole background; otherwise it shrinks to the part that
// stays in view.
void CLevel::PlaceStars()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld || !LevelHasStars())
        return;
    const FLOAT fHalf = pWorld->m_pStars ? pWorld->m_pStars->m_fStarHalfWidth : 0.0f;
    // Star positions are centres, so the rectangle is inset by half a star to keep the whole star
    // on the background.
    FLOAT fLeft = fHalf, fTop = fHalf;
    FLOAT fRight = pData->m_fBackgroundTextureWidth - fHalf, fBottom = pData->m_fBackgroundTextureHeight - fHalf;
    FLOAT fRatio = GetZoomRatio();
    if (fRatio == 0.0f)
        fRatio = pData->m_fMaxZoomRatio;
    if (IsCameraLocked() || !(fRatio > 1.0f))
    {
        // Only the part of the scene the fit zoom shows is open to stars.
        const FLOAT fW = m_pSharedInfos->m_wVirtualWidth, fH = m_pSharedInfos->m_wVirtualHeight;
        FLOAT fList = 0.0f, fMenubar = 0.0f;
        if (CToolbar* pToolbar = pWorld->m_pToolbar)
        {
            // The height is taken from the toolbar only when the object list is shown, and the
            // layout index is tested before it selects an entry.
            if (!IsObjectListHidden() && pToolbar->m_iLayout >= 0 && DWORD(pToolbar->m_iLayout) < TOOLBAR_LAYOUT_COUNT)
                fList = pToolbar->m_layouts[pToolbar->m_iLayout].fHeight;
            if (!IsHudHidden())
                fMenubar = pToolbar->m_fMenubarWidth;
        }
        FLOAT fx = (fW - fMenubar) / m_fBackgroundWidth, fy = (fH - fList) / m_fBackgroundHeight;
        // When both sides are short, the larger ratio is scaled to 1 and the other with it: 0.8
        // and 0.6 become 1 and 0.75. The scene then fills one axis and is cut along the other.
        if (fx < 1.0f && fy < 1.0f)
        {
            if (fx > fy)
            {
                fy /= fx;
                fx = 1.0f;
            }
            else
            {
                fx /= fy;
                fy = 1.0f;
            }
        }
        const FLOAT z = pWorld->GetFitZoom(m_fBackgroundWidth, m_fBackgroundHeight, 0, 0);
        // Dividing by the zoom turns screen lengths into scene lengths: a width of 1000 with fx
        // 0.75 at zoom 2 takes 125 off each side. A zoom of 0 would divide by zero, so the
        // rectangle then stays uncut.
        if (z > 0.0f)
        {
            fLeft += fW * (1.0f - fx) / z;
            fRight -= fW * (1.0f - fx) / z;
            fTop += fH * (1.0f - fy) / z;
            fBottom -= fH * (1.0f - fy) / z;
        }
    }
    // A rectangle shrunk past zero counts as width or height 0, which puts the stars on its left
    // or top edge instead of drawing from a negative range.
    const double dWidth = fRight > fLeft ? double(fRight) - fLeft : 0.0;
    const double dHeight = fBottom > fTop ? double(fBottom) - fTop : 0.0;
    // Two star widths between centres: with a half width of 20, stars lie at least 80 apart when
    // the tries suffice.
    const FLOAT fMinDistance = 2.0f * 2.0f * fHalf;
    for (DWORD i = 0; i < m_wStarCount; ++i)
    {
        SStarRecord& r = m_pStars[i];
        for (int n = 0; n < STAR_PLACEMENT_TRIES; ++n)
        {
            r.vPosition = {FLOAT(fLeft + Draw(m_pSharedInfos, dWidth)), FLOAT(fTop + Draw(m_pSharedInfos, dHeight)),
                           0.0f};
            bool bClear = true;
            for (DWORD j = 0; j < i && bClear; ++j)
            {
                const FLOAT dx = r.vPosition.x - m_pStars[j].vPosition.x;
                const FLOAT dy = r.vPosition.y - m_pStars[j].vPosition.y;
                bClear = std::sqrt(dx * dx + dy * dy) >= fMinDistance;
            }
            if (bClear)
                break;
        }
        // These flags do not put the stars on screen yet; RenderStar draws the current star alone,
        // and ShowNextStar gives it new flags.
        r.dwFlags = OBJECT_CLICKABLE | OBJECT_VISIBLE;
        r.fAlpha = 0.0f;
    }
}

// Draws until the star differs from the current one. With no star current the first draw already
// differs.
void CLevel::ShowNextStar()
{
    if (!LevelHasStars())
        return;
    WORD wNext = m_wCurrentStar;
    for (int n = 0; n < STAR_PICK_TRIES && wNext == m_wCurrentStar; ++n)
        wNext = WORD(Draw(m_pSharedInfos, m_wStarCount));
    // Reached when all the draws hit the current star; taking the next in order ends the search
    // for certain. The last star wraps around: 4 of 5 goes to 0.
    if (wNext == m_wCurrentStar)
        wNext = WORD((m_wCurrentStar + 1u) % m_wStarCount);
    m_wCurrentStar = wNext;
    SStarRecord& r = m_pStars[wNext];
    // Replaces the flags instead of adding to them, so a star taken earlier loses its done mark
    // and can be collected again. It can be clicked while it fades in.
    r.dwFlags = OBJECT_CLICKABLE | OBJECT_FADING_IN;
    r.fAlpha = 0.0f;
    m_fStarAngle = FLOAT(Draw(m_pSharedInfos, 2.0 * double(PI)));
}

// Fades the current star in or out. LEVEL_NO_STAR fails the index test, so nothing happens without
// a current star.
void CLevel::UpdateStars()
{
    const SGameData* pData = GetGameData();
    if (!pData || !m_pStars || m_wCurrentStar >= m_wStarCount)
        return;
    SStarRecord& r = m_pStars[m_wCurrentStar];
    const double dStep = m_pSharedInfos->m_dTimeFactor;
    // Tested first, so a star that is being taken fades out even if the fade-in bit were still
    // set.
    if (r.dwFlags & OBJECT_FADING_OUT)
    {
        r.fAlpha = FLOAT(r.fAlpha - dStep * pData->m_fObjectsFadeOutSpeed);
        if (r.fAlpha <= 0.0f)
        {
            r.fAlpha = 0.0f;
            // The done bit set by ClickStar stays, so the vanished star cannot be clicked again.
            r.dwFlags &= ~(OBJECT_VISIBLE | OBJECT_FADING_IN | OBJECT_FADING_OUT);
        }
    }
    else if (r.dwFlags & OBJECT_FADING_IN)
    {
        r.fAlpha = FLOAT(r.fAlpha + dStep * pData->m_fStarsFadeInSpeed);
        if (r.fAlpha >= 1.0f)
        {
            r.fAlpha = 1.0f;
            r.dwFlags = (r.dwFlags | OBJECT_VISIBLE) & ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
        }
    }
}

void CLevel::RenderStar()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    // A star that cannot be taken now (the arrow mode of a scene has none) is not drawn either.
    if (!pData || !pWorld || !pMath || !pWorld->m_pStars || !pWorld->m_pStars->m_pStarObject || !LevelHasStars() ||
        m_wCurrentStar >= m_wStarCount)
        return;
    const SStarRecord& r = m_pStars[m_wCurrentStar];
    C3DObject* pMesh = pWorld->m_pStars->m_pStarObject;
    FLOAT m[16];
    // A copy, so the star's shift and rotation do not reach the shared scene matrix.
    std::memcpy(m, pData->m_matScene, sizeof(m));
    // Moving along the scene matrix's own axes puts the star at its position times the zoom plus the pan.
    pMath->MatrixTranslate(m, r.vPosition.x, r.vPosition.y, r.vPosition.z);
    pMath->MatrixRotateLocalZ(m, m_fStarAngle);
    pMesh->SetMatrix(m);
    // A temporary object with just flags and alpha lets the star go through the same drawing
    // routine as scene objects.
    SSceneObject o = {};
    o.dwFlags = r.dwFlags;
    o.fAlpha = r.fAlpha;
    DrawObjectPart(pMesh, 0, &o);
}

// Success means the click belonged to the star; failure means there was nothing to take at that
// point.
HRESULT CLevel::ClickStar(FLOAT fX, FLOAT fY)
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!pData || !pWorld || !pMath || !LevelHasStars() || m_wCurrentStar >= m_wStarCount)
        return RESULT_FAILED;
    SStarRecord& r = m_pStars[m_wCurrentStar];
    if (!(r.dwFlags & OBJECT_CLICKABLE) || (r.dwFlags & OBJECT_DONE))
        return RESULT_FAILED;
    vec3 vScreen;
    // The star is compared in screen coordinates, after zoom and pan, while the radius is not
    // scaled by the zoom.
    pMath->Vec3TransformCoord(&vScreen, &r.vPosition, pData->m_matScene);
    const FLOAT fRadius = pWorld->m_pStars ? pWorld->m_pStars->m_fStarRadius : 0.0f;
    const FLOAT dx = fX - vScreen.x, dy = fY - vScreen.y;
    // The edge counts as a hit: with radius 30, an offset of 18 and 24 is a distance of exactly
    // 30.
    if (std::sqrt(dx * dx + dy * dy) > fRadius)
        return RESULT_FAILED;
    // The done bit blocks a second reward during the fade-out. The alpha jumps to 1 so that a star
    // clicked while fading in still fades out from full.
    r.dwFlags = (r.dwFlags | OBJECT_FADING_OUT | OBJECT_DONE) & ~OBJECT_FADING_IN;
    r.fAlpha = 1.0f;
    if (pWorld->m_pStars)
        pWorld->m_pStars->PlayStarSound();
    // In timed mode the star adds seconds and the next one appears at once. Otherwise it gives a
    // hint, and the next star waits for UseHint or EnterStage.
    if (pData->m_iMode == GAME_MODE_TIMED && !StarsIgnoreClock())
    {
        if (pWorld->m_pClock)
            pWorld->m_pClock->AddSeconds(pData->m_dwSecondsPerStar);
        ShowNextStar();
    }
    else if (pWorld->m_pHint)
        pWorld->m_pHint->AddHints(1);
    return RESULT_OK;
}

// Follows an arrow in arrow mode. Success means the click was used up, even when it led nowhere;
// failure means no arrow was hit.
HRESULT CLevel::ClickArrow(FLOAT fX, FLOAT fY)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (m_iMode != INT(OBJECT_KIND_ARROW) || !pWorld)
        return RESULT_FAILED;
    const FLOAT fPressX = m_pSharedInfos->m_fMousePressX, fPressY = m_pSharedInfos->m_fMousePressY;
    // Goes from the last object to the first because RenderOverlay draws them in ascending order:
    // where arrows overlap, the one on top gets the click.
    for (DWORD n = m_dwObjectCount; n-- > 0;)
    {
        const SSceneObject& o = m_pObjects[n];
        // Both the given point and the point where the press began must lie on the arrow, so a
        // drag that merely ends there does not count.
        if (o.dwKind != OBJECT_KIND_ARROW || !(o.dwFlags & OBJECT_CLICKABLE) || (o.dwFlags & OBJECT_DONE) ||
            RayPickObject(n, fX, fY, nullptr, nullptr) < 0 || RayPickObject(n, fPressX, fPressY, nullptr, nullptr) < 0)
            continue;
        for (DWORD k = 0; k < m_dwArrowCount; ++k)
        {
            if (m_pArrows[k].dwObject != n)
                continue;
            const DWORD dwTarget = m_pArrows[k].dwTargetLevel;
            // A target the world does not have leads nowhere; the click is still the arrow's.
            if (dwTarget > pWorld->m_dwLevelCount)
                return RESULT_OK;
            // The sound table of the stage is indexed by the link k, not by the object number n.
            if (SStageBase* s = CurrentStage())
                if (s->pwArrowSounds)
                    PlaySound(s->pwArrowSounds[k], 1);
            // The number just past the last level ends the game: with 12 levels, 0 to 11 are
            // requested, 12 completes the game and 13 was turned away above.
            if (dwTarget == pWorld->m_dwLevelCount)
                CompleteGame();
            else
                pWorld->RequestLevel(INT(dwTarget));
            return RESULT_OK;
        }
        // An arrow without a link still takes the click, so arrows beneath it are not tried.
        return RESULT_OK;
    }
    return RESULT_FAILED;
}

// Draws an enlarged star with the tutorial text split into two blocks, one above and one below it.
void CLevel::RenderTutorialStar()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!pData || !pWorld || !pMath)
        return;
    const FLOAT fW = m_pSharedInfos->m_wVirtualWidth, fH = m_pSharedInfos->m_wVirtualHeight;
    if (pWorld->m_pStars && pWorld->m_pStars->m_pStarObject)
    {
        C3DObject* pMesh = pWorld->m_pStars->m_pStarObject;
        FLOAT m[16];
        // Starts from the identity instead of the scene matrix, so the picture does not move with
        // zoom and pan.
        pMath->MatrixIdentity(m);
        pMath->MatrixScaleUniform(m, 3.0f);
        pMath->MatrixSetTranslationXYZ(m, fW * 0.5f, fH * 0.4f, 0.0f);
        pMesh->SetMatrix(m);
        pMesh->SetColor(0xFFFFFFFFu);
        pMesh->DrawPart(0);
    }
    CQuarnelFont* pFont = pData->m_pMainFont;
    const CPopupText* pText = pWorld->m_pTutorialText;
    if (!pFont || !pText || !pText->m_szSource)
        return;
    // The popup text's source holds the line break as a line feed.
    WCHAR szParts[2][POPUP_TEXT_UNITS];
    DWORD nPart = 0, n = 0;
    for (DWORD i = 0; i < POPUP_TEXT_UNITS && pText->m_szSource[i]; ++i)
    {
        // The first line feed alone splits the text; later ones stay in the second part.
        if (pText->m_szSource[i] == 10 && nPart == 0)
        {
            szParts[0][n] = 0;
            nPart = 1;
            n = 0;
            continue;
        }
        // Keeps one unit free for the terminator; longer text is cut.
        if (n + 1 < POPUP_TEXT_UNITS)
            szParts[nPart][n++] = pText->m_szSource[i];
    }
    szParts[nPart][n] = 0;
    // Without a line feed the second buffer was not written, so it is made an empty string before
    // it is drawn.
    if (nPart == 0)
        szParts[1][0] = 0;
    // The star sits at 0.4 of the height, between the two lines at 0.15 and 0.5.
    const FLOAT afHeight[2] = {fH * 0.15f, fH * 0.5f};
    for (DWORD k = 0; k < 2; ++k)
    {
        // Decodes the copied halves, so the popup's source stays encoded and can be split again on
        // the next frame.
        if (pWorld->m_pStringsManager && pWorld->m_iFontType == STRINGS_MODE_INDEXED)
            pWorld->m_pStringsManager->DecodeIndexed(szParts[k]);
        const vec3 vPosition = {fW * 0.5f, afHeight[k], 0.0f};
        vec3 vOut;
        pFont->DrawText(&vOut, szParts[k], &vPosition, FONT_CENTER_X | FONT_CENTER_Y, pWorld->m_dwGameFontColor,
                        pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
    }
}

// Writes the part CLevel::ReadDefinition reads after the base class part, in the same order. On
// failure it returns false, and what was already written stays in the stream.
bool WriteLevelBase(CStream* pStream, const SLevelBaseFile& level)
{
    const DWORD dwArrows = DWORD(level.arrows.size());
    if (!WriteU32(pStream, DWORD(level.stages.size())) || !WriteU32(pStream, level.dwStartStage) ||
        !WriteU32(pStream, dwArrows))
        return false;
    for (const SLevelArrow& a : level.arrows)
        if (!WriteU32(pStream, a.dwObject) || !WriteU32(pStream, a.dwTargetLevel))
            return false;
    for (const SStageBaseFile& s : level.stages)
    {
        // The sounds are either left out or given for every arrow, because the reader expects
        // exactly one per arrow in each stage.
        if (!s.arrowSounds.empty() && s.arrowSounds.size() != dwArrows)
            return false;
        // The field has a fixed length: the buffer is zeroed and the name cut one short, so it
        // ends with a zero.
        char szName[LEVEL_NAME_CHARS] = {};
        std::memcpy(szName, s.strName.data(), std::min<size_t>(s.strName.size(), LEVEL_NAME_CHARS - 1));
        // Object and set-stage actions use 16-bit references, tooltip actions 8-bit ones. The
        // waiting texts are not written; the reader sets them itself.
        bool bWritten = WriteU8(pStream, s.bMissesIgnored) && WriteU32(pStream, s.dwCameraLock) &&
                        WriteU8(pStream, s.bHandlesDrag) && WriteU8(pStream, s.bPanInverted) &&
                        WriteU8(pStream, s.bHudHidden) && WriteU8(pStream, s.bObjectListHidden) &&
                        WriteF32(pStream, s.fFirstReal) && WriteF32(pStream, s.fStageFactor) &&
                        WriteU8(pStream, s.bFarEdge) && WriteU16(pStream, s.wStageSound) &&
                        WriteTextRecord(pStream, s.objective) && pStream->Write(szName, 1, LEVEL_NAME_CHARS) &&
                        WriteTextRecord(pStream, s.entryText) && WriteActionRefs16(pStream, s.entryShow) &&
                        WriteActionRefs16(pStream, s.entryHide) && WriteActionRefs16(pStream, s.entryDeactivate) &&
                        WriteActionRefs16(pStream, s.entryActivate) && WriteActionRefs8(pStream, s.entryHideTooltip) &&
                        WriteActionRefs8(pStream, s.entryShowTooltip) && WriteTextRecord(pStream, s.timeOutText) &&
                        WriteU16(pStream, s.wTimeOutSound) && WriteTextRecord(pStream, s.leaveText) &&
                        WriteActionRefs8(pStream, s.resetHideTooltip) &&
                        WriteActionRefs8(pStream, s.resetShowTooltip) && WriteActionRefs16(pStream, s.resetSetStage) &&
                        WriteActionRefs16(pStream, s.resetShow) && WriteActionRefs16(pStream, s.resetHide) &&
                        WriteActionRefs16(pStream, s.resetDeactivate) && WriteActionRefs16(pStream, s.resetActivate);
        for (DWORD a = 0; bWritten && a < AMBIENT_SOUND_COUNT; ++a)
            bWritten = WriteF32(pStream, s.ambient[a].fMinDelay) && WriteF32(pStream, s.ambient[a].fMaxDelay) &&
                       WriteU16(pStream, s.ambient[a].wSound) && WriteU8(pStream, s.ambient[a].bLoop);
        // Left-out sounds are written as SOUND_NONE for each arrow, which keeps the record at the
        // length the reader expects.
        for (DWORD k = 0; bWritten && k < dwArrows; ++k)
            bWritten = WriteU16(pStream, s.arrowSounds.empty() ? SOUND_NONE : s.arrowSounds[k]);
        if (!bWritten || !WriteU8(pStream, s.bGhostArrows))
            return false;
    }
    return true;
}
