// CHiddenObjectsLevel's part of the level file (per-stage records, quiz and trailer) with its writer, and the
// level's state and progress records in the profile.
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Particules.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/StageAction.h"

namespace
{
// Bytes of a mode block with empty actions and an empty object list.
constexpr DWORD MODE_BLOCK_MIN_BYTES = 46;
// Bytes of one answer of the quiz with its first actions absent and empty second actions.
constexpr DWORD QUIZ_ANSWER_MIN_BYTES = 39;

// The product is passed as 64 bits, so a count read from a damaged file cannot wrap round to a
// small number and pass. When the stream does not know its length the answer is false, and the
// reads that follow have to notice the end themselves.
bool TooFewBytes(CStream* pStream, uint64_t nBytes)
{
    const DWORD dwLeft = pStream->GetBytesLeft();
    return dwLeft != STREAM_BYTES_UNKNOWN && nBytes > dwLeft;
}

// Takes the pointer by reference so that the owner's own field becomes null and a second call
// deletes nothing. The action's class must be complete here, which is why StageAction.h is
// included: the level's header only declares some of these classes.
template <typename T> void DeleteAction(T*& pAction)
{
    delete pAction;
    pAction = nullptr;
}

template <typename T> void DeleteArray(T*& pArray)
{
    delete[] pArray;
    pArray = nullptr;
}

// Both reactions of an answer go through here, also a first reaction whose actions were not in the
// file: its pointers are null then and the deletes do nothing.
void FreeQuizActions(SQuizActions* pActions)
{
    DeleteAction(pActions->pToggle);
    DeleteAction(pActions->pShow);
    DeleteAction(pActions->pHide);
    DeleteAction(pActions->pDeactivate);
    DeleteAction(pActions->pActivate);
    DeleteAction(pActions->pSetStage);
}

// Reads the six actions in the order WriteQuizReaction writes them; they carry no tag, so the
// order alone tells them apart. The pointers are overwritten without a delete and must be null on
// entry.
bool ReadQuizActions(SSharedInfos* p, CStream* pStream, SQuizActions* pActions)
{
    // The chain stops at the first action that comes back null. Those read before it stay in
    // pActions, where FreeQuizActions finds them.
    return (pActions->pToggle = ReadNewStageAction<CStageActionToggle>(p, pStream)) &&
           (pActions->pShow = ReadNewStageAction<CStageActionShow>(p, pStream)) &&
           (pActions->pHide = ReadNewStageAction<CStageActionHide>(p, pStream)) &&
           (pActions->pDeactivate = ReadNewStageAction<CStageActionDeactivate>(p, pStream)) &&
           (pActions->pActivate = ReadNewStageAction<CStageActionActivate>(p, pStream)) &&
           (pActions->pSetStage = ReadNewStageAction<CStageActionSetStage>(p, pStream));
}

// A list of 32-bit words behind a 16-bit count: read into a new array, every object index (the low 16 bits)
// below the object count.
bool ReadObjectList(CStream* pStream, WORD wCount, DWORD dwObjectCount, DWORD** ppdwOut)
{
    *ppdwOut = nullptr;
    // An empty list is a success with a null pointer, so users must go by the count and not take
    // null for an error.
    if (wCount == 0)
        return true;
    // Checked before the allocation, so that a false count in a short file is refused without
    // reserving memory for it.
    if (TooFewBytes(pStream, uint64_t(wCount) * 4))
        return false;
    // The array has a local owner until every entry has passed; on each early return it is freed
    // and the caller is left with null.
    std::unique_ptr<DWORD[]> list(new (std::nothrow) DWORD[wCount]);
    if (!list || !ReadU32s(pStream, list.get(), wCount))
        return false;
    // Only the low half is compared, and the high half stays in the stored word. With 6 objects
    // 0x00020005 passes as object 5, while 0x00000006 is refused. Whoever indexes by an entry has
    // to mask it with 0xFFFF first.
    for (WORD k = 0; k < wCount; ++k)
        if ((list[k] & 0xFFFF) >= dwObjectCount)
            return false;
    *ppdwOut = list.release();
    return true;
}
} // namespace

bool CHiddenObjectsLevel::IsValidMode(DWORD dwMode)
{
    // 4, 5 and 8 to 13 are refused, as is everything above 14. A negative mode cast to DWORD
    // becomes a huge number and fails too, which ReadState relies on for the saved mode.
    return dwMode < MODE_BLOCK_COUNT || dwMode == DWORD(HIDDEN_MODE_ARROWS) || dwMode == DWORD(HIDDEN_MODE_QUIZ) ||
           dwMode == TRIGGER_RESTART_MODE;
}

bool CHiddenObjectsLevel::IsValidNextStage(INT iStage) const
{
    // With 5 stages -1 to 4 pass. Unlike a level number, the count itself is not accepted. The
    // sign is tested before the cast, since -2 as a DWORD says nothing useful about the range.
    return iStage == -1 || (iStage >= 0 && DWORD(iStage) < m_dwStageCount);
}

bool CHiddenObjectsLevel::IsValidNextLevel(INT iLevel) const
{
    if (iLevel == -1)
        return true;
    if (iLevel < 0)
        return false;
    // Without the world's table (the tools) any level is taken; the level count itself ends the game.
    const CHiddenObjectsWorld* pWorld = GetWorld();
    // The comparison is <= on purpose: in a world of 10 levels, 0 to 9 name a level and 10 is the
    // end of the game.
    return !pWorld || pWorld->m_dwLevelCount == 0 || DWORD(iLevel) <= pWorld->m_dwLevelCount;
}

// Frees what the hidden-object part of the definition allocated. It walks the records by the
// current stage and object counts, so it has to run while these still belong to the loaded
// definition. It also copes with a definition whose reading stopped half way, as long as pointers
// not yet filled are null.
void CHiddenObjectsLevel::FreeHiddenParts()
{
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SHiddenObjectsStage* s = static_cast<SHiddenObjectsStage*>(GetStage(i));
        if (!s)
            continue;
        DeleteAction(s->pTriggerAction);
        DeleteAction(s->pOverlayAction);
        for (SModeBlock& b : s->modes)
        {
            DeleteAction(b.pHideTooltips);
            DeleteAction(b.pShowTooltips);
            DeleteArray(b.pdwObjects);
            // The count goes with the array, so that no loop over the mode's candidates runs on a
            // null list.
            b.wObjectCount = 0;
        }
        // The inner lists have to go before the table that holds the only pointers to them.
        if (s->pLinked)
            for (DWORD k = 0; k < m_dwObjectCount; ++k)
                DeleteArray(s->pLinked[k].pdwObjects);
        if (s->pDependants)
            for (DWORD k = 0; k < m_dwObjectCount; ++k)
                DeleteArray(s->pDependants[k].pdwObjects);
        DeleteArray(s->pLinked);
        DeleteArray(s->pDependants);
        DeleteArray(s->pbNoBurst);
        DeleteArray(s->pbSparkleDone);
        DeleteArray(s->pbSparkle);
        DeleteArray(s->pSparkleEmitters);
        DeleteArray(s->pwDependantCounters);
        for (SQuizAnswer& a : s->quiz.answers)
        {
            FreeQuizActions(&a.first.actions);
            FreeQuizActions(&a.second.actions);
        }
    }
    DeleteArray(m_pToolbarRecords);
    // m_byMaskCount is set only once the table exists, and masks not read yet hold null, so this
    // loop also fits a trailer that was cut short.
    if (m_pMasks)
        for (DWORD k = 0; k < m_byMaskCount; ++k)
            DeleteArray(m_pMasks[k].pdwBits);
    DeleteArray(m_pMasks);
    m_byMaskCount = 0;
}

HRESULT CHiddenObjectsLevel::AllocStages(DWORD dwCount)
{
    // The records must have the size of the derived struct, because this class casts what GetStage
    // returns to SHiddenObjectsStage and writes past the base part.
    return AllocStageRecords(dwCount, sizeof(SHiddenObjectsStage));
}

SHiddenObjectsStage* CHiddenObjectsLevel::GetHiddenStage()
{
    return static_cast<SHiddenObjectsStage*>(GetStage(m_dwCurrentStage));
}

// Reads the base part, one hidden-object part per stage, then the trailer, in the order
// WriteHiddenObjectsLevelFile writes them. On failure the parts read so far stay attached to the
// level for FreeHiddenParts to release.
HRESULT CHiddenObjectsLevel::ReadDefinition(CStream* pStream)
{
    // The base read frees the stage table, so this level's parts of the records go first.
    FreeHiddenParts();
    // The stage count, the object count and the stage table used below come from this read; the
    // hidden-object part repeats none of them.
    if (CLevel::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwStageCount; ++i)
        if (ReadStagePart(pStream, i) < 0)
            return RESULT_FAILED;
    return ReadTrailer(pStream);
}

// Reads one of the four blocks of a stage. The stage record is not checked for null here or in
// ReadQuiz: ReadStagePart does that before it calls them.
HRESULT CHiddenObjectsLevel::ReadModeBlock(CStream* pStream, DWORD dwStage, DWORD dwBlock)
{
    SHiddenObjectsStage* s = static_cast<SHiddenObjectsStage*>(GetStage(dwStage));
    SModeBlock& b = s->modes[dwBlock];
    const unsigned i = unsigned(dwStage), m = unsigned(dwBlock);
    // The file holds the burst kind first.
    if (!ReadU8(pStream, &b.byBurstKind) || !ReadU8(pStream, &b.bySparkleKind))
        return FailRead("stage %u mode %u particle kinds", i, m);
    // This text is not in the level file, so it starts with index -1; ReadState puts the saved one
    // in its place.
    b.waitingText = {-1, 0, 0, 0};
    if (!ReadTextRecord(pStream, &b.entryText) || !ReadTextRecord(pStream, &b.endText))
        return FailRead("stage %u mode %u texts", i, m);
    if (!ReadU8(pStream, &b.bRandomSubset) || !ReadU32(pStream, &b.dwSeconds) || !ReadU8(pStream, &b.bFlashlight) ||
        !ReadU8(pStream, &b.byReserved) || !ReadU8(pStream, &b.bGhostsAllowed))
        return FailRead("stage %u mode %u settings", i, m);
    if (!ReadI32(pStream, &b.iNextStage) || !IsValidNextStage(b.iNextStage))
        return FailRead("stage %u mode %u next stage", i, m);
    if (!ReadI32(pStream, &b.iNextLevel) || !IsValidNextLevel(b.iNextLevel))
        return FailRead("stage %u mode %u next level", i, m);
    if (!ReadU32(pStream, &b.dwNextMode) || !IsValidMode(b.dwNextMode))
        return FailRead("stage %u mode %u next mode", i, m);
    if (!(b.pHideTooltips = ReadNewStageAction<CStageActionHideTooltip>(m_pSharedInfos, pStream)) ||
        !(b.pShowTooltips = ReadNewStageAction<CStageActionShowTooltip>(m_pSharedInfos, pStream)))
        return FailRead("stage %u mode %u tooltip actions", i, m);
    WORD wCount = 0;
    if (!ReadU16(pStream, &wCount))
        return FailRead("stage %u mode %u object count", i, m);
    if (TooFewBytes(pStream, uint64_t(wCount) * 4))
        return FailRead("stage %u mode %u object count %u", i, m, unsigned(wCount));
    if (wCount)
    {
        // The array belongs to the block as soon as it is allocated, so the failures below need no
        // cleanup of their own.
        b.pdwObjects = new (std::nothrow) DWORD[wCount];
        if (!b.pdwObjects || !ReadU32s(pStream, b.pdwObjects, wCount))
            return FailRead("stage %u mode %u objects", i, m);
        b.wObjectCount = wCount;
        // Here the whole 32-bit word must be below the object count, unlike the linked and
        // dependants lists, where only the low 16 bits are the index. An entry with high bits set
        // is refused.
        for (WORD k = 0; k < wCount; ++k)
            if (b.pdwObjects[k] >= m_dwObjectCount)
                return FailRead("stage %u mode %u object %u", i, m, unsigned(b.pdwObjects[k]));
    }
    return RESULT_OK;
}

HRESULT CHiddenObjectsLevel::ReadQuiz(CStream* pStream, DWORD dwStage)
{
    SHiddenObjectsStage* s = static_cast<SHiddenObjectsStage*>(GetStage(dwStage));
    SQuiz& q = s->quiz;
    const unsigned i = unsigned(dwStage);
    if (!ReadI32(pStream, &q.iQuestion) || !ReadU32(pStream, &q.dwLayout))
        return FailRead("stage %u quiz question", i);
    // A lower bound only: 4 answers of at least 39 bytes make 156. Longer action lists are checked
    // as they are read.
    if (TooFewBytes(pStream, uint64_t(QUIZ_ANSWERS) * QUIZ_ANSWER_MIN_BYTES))
        return FailRead("stage %u quiz answers", i);
    for (DWORD a = 0; a < QUIZ_ANSWERS; ++a)
    {
        SQuizAnswer& answer = q.answers[a];
        // The popup of the first reaction stands before its actions and the rest of the reaction
        // after them, so the reaction cannot be read in one piece when the actions are absent.
        if (!ReadI32(pStream, &answer.iText) || !ReadU8(pStream, &answer.bOwnReaction) ||
            !ReadI32(pStream, &answer.first.iPopup))
            return FailRead("stage %u quiz answer %u", i, unsigned(a));
        // Without the flag the file holds no bytes at all for these six actions, not even empty
        // lists. Reading them anyway would take the next-stage field for action data and shift
        // everything behind it.
        if (answer.bOwnReaction && !ReadQuizActions(m_pSharedInfos, pStream, &answer.first.actions))
            return FailRead("stage %u quiz answer %u first actions", i, unsigned(a));
        if (!ReadI32(pStream, &answer.first.iNextStage) || !IsValidNextStage(answer.first.iNextStage) ||
            !ReadI32(pStream, &answer.first.iNextLevel) || !IsValidNextLevel(answer.first.iNextLevel))
            return FailRead("stage %u quiz answer %u first next stage or level", i, unsigned(a));
        if (!ReadU16(pStream, &answer.first.wSound) || !ReadI32(pStream, &answer.second.iPopup))
            return FailRead("stage %u quiz answer %u", i, unsigned(a));
        // The second reaction's actions are in the file whatever the flag says.
        if (!ReadQuizActions(m_pSharedInfos, pStream, &answer.second.actions))
            return FailRead("stage %u quiz answer %u second actions", i, unsigned(a));
        if (!ReadI32(pStream, &answer.second.iNextStage) || !IsValidNextStage(answer.second.iNextStage) ||
            !ReadI32(pStream, &answer.second.iNextLevel) || !IsValidNextLevel(answer.second.iNextLevel))
            return FailRead("stage %u quiz answer %u second next stage or level", i, unsigned(a));
        if (!ReadU16(pStream, &answer.second.wSound))
            return FailRead("stage %u quiz answer %u second sound", i, unsigned(a));
    }
    return RESULT_OK;
}

// Reads the hidden-object part of one stage in the field order of WriteStagePart. Any change of a
// field has to be made in both, and in the minimum sizes used for the length checks.
HRESULT CHiddenObjectsLevel::ReadStagePart(CStream* pStream, DWORD dwStage)
{
    SHiddenObjectsStage* s = static_cast<SHiddenObjectsStage*>(GetStage(dwStage));
    if (!s)
        return FailRead("stage table");
    SSharedInfos* p = m_pSharedInfos;
    const unsigned i = unsigned(dwStage);
    const DWORD n = m_dwObjectCount;
    if (!ReadU32(pStream, &s->dwListLength) || !ReadU32(pStream, &s->dwSubsetSize) ||
        !ReadU32(pStream, &s->dwInitialMode))
        return FailRead("stage %u list settings", i);
    if (!IsValidMode(s->dwInitialMode))
        return FailRead("stage %u initial mode %u", i, unsigned(s->dwInitialMode));
    if (!(s->pTriggerAction = ReadNewStageAction<CStageActionSetTrigger>(p, pStream)))
        return FailRead("stage %u trigger action", i);
    if (!ReadI32(pStream, &s->iTriggerNextStage) || !IsValidNextStage(s->iTriggerNextStage))
        return FailRead("stage %u trigger next stage", i);
    if (!ReadI32(pStream, &s->iTriggerNextLevel) || !IsValidNextLevel(s->iTriggerNextLevel))
        return FailRead("stage %u trigger next level", i);
    if (!ReadU32(pStream, &s->dwTriggerNextMode) || !IsValidMode(s->dwTriggerNextMode))
        return FailRead("stage %u trigger next mode", i);
    if (!ReadTextRecord(pStream, &s->triggerText))
        return FailRead("stage %u trigger text", i);
    if (!(s->pOverlayAction = ReadNewStageAction<CStageActionSetOverlay>(p, pStream)))
        return FailRead("stage %u overlay action", i);
    // Four blocks of at least 46 bytes, 184 in all, must be left before the first one is read.
    if (TooFewBytes(pStream, uint64_t(MODE_BLOCK_COUNT) * MODE_BLOCK_MIN_BYTES))
        return FailRead("stage %u mode blocks", i);
    for (DWORD m = 0; m < MODE_BLOCK_COUNT; ++m)
        if (ReadModeBlock(pStream, dwStage, m) < 0)
            return RESULT_FAILED;

    // Two bytes, then at least a linked and a dependants record of 3 and 4 bytes, per object.
    if (TooFewBytes(pStream, uint64_t(n) * 9))
        return FailRead("stage %u object records", i);
    // In a level without objects the tables stay null and the two loops below do not run.
    if (n)
    {
        // The tables are zeroed at allocation. The lists not read yet are therefore null if
        // reading stops, and the dependant counters start at 0 before they are counted up below.
        s->pbNoBurst = new (std::nothrow) BYTE[n]();
        s->pbSparkleDone = new (std::nothrow) BYTE[n]();
        s->pbSparkle = new (std::nothrow) BYTE[n]();
        s->pSparkleEmitters = new (std::nothrow) PARTICULE_HANDLE[n]();
        s->pLinked = new (std::nothrow) SLinkedObjects[n]();
        s->pDependants = new (std::nothrow) SDependants[n]();
        s->pwDependantCounters = new (std::nothrow) WORD[n]();
        if (!s->pbNoBurst || !s->pbSparkleDone || !s->pbSparkle || !s->pSparkleEmitters || !s->pLinked ||
            !s->pDependants || !s->pwDependantCounters)
            return FailRead("stage %u object records", i);
        if (!pStream->Read(s->pbNoBurst, 1, n) || !pStream->Read(s->pbSparkle, 1, n))
            return FailRead("stage %u burst and sparkle bytes", i);
    }
    for (DWORD k = 0; k < n; ++k)
    {
        SLinkedObjects& l = s->pLinked[k];
        if (!ReadU8(pStream, &l.bNotCounted) || !ReadU16(pStream, &l.wCount) ||
            !ReadObjectList(pStream, l.wCount, n, &l.pdwObjects))
        {
            // ReadObjectList has left the pointer null, so the count already read is taken back to
            // match it.
            l.wCount = 0;
            return FailRead("stage %u object %u linked objects", i, unsigned(k));
        }
    }
    // A second pass, because the file holds the linked records of all objects before the first
    // dependants record.
    for (DWORD k = 0; k < n; ++k)
    {
        SDependants& d = s->pDependants[k];
        if (!ReadU16(pStream, &d.wTag) || !ReadU16(pStream, &d.wCount) ||
            !ReadObjectList(pStream, d.wCount, n, &d.pdwObjects))
        {
            d.wCount = 0;
            return FailRead("stage %u object %u dependants", i, unsigned(k));
        }
        // An object's counter is the number of objects whose finding it waits for.
        for (WORD e = 0; e < d.wCount; ++e)
        {
            // If objects 2 and 5 both list object 7, its counter ends at 2. An object named twice
            // in one list is counted twice. The index is within the table because ReadObjectList
            // has checked the same low 16 bits.
            WORD& wCounter = s->pwDependantCounters[d.pdwObjects[e] & 0xFFFF];
            // The counter stops at 65535; wrapping to 0 would make an object with very many
            // entries look as if it waited for none.
            if (wCounter < 0xFFFF)
                ++wCounter;
        }
    }
    if (!ReadU16(pStream, &s->wGhostSound) || !ReadU8(pStream, &s->byGhostSparkle) ||
        !ReadU8(pStream, &s->byGhostBurst))
        return FailRead("stage %u ghost objects", i);
    if (ReadQuiz(pStream, dwStage) < 0)
        return RESULT_FAILED;
    if (!ReadU16s(pStream, s->wFoundSounds, MODE_BLOCK_COUNT) || !ReadU16s(pStream, s->wGroupSounds, MODE_BLOCK_COUNT))
        return FailRead("stage %u found and group sounds", i);
    s->byTriggerBurst = 0;
    return RESULT_OK;
}

// Reads what follows the last stage: the toolbar sizes, the two wobble bytes and the click masks.
// The tables are assigned without freeing older ones, which FreeHiddenParts has done at the start
// of ReadDefinition.
HRESULT CHiddenObjectsLevel::ReadTrailer(CStream* pStream)
{
    const DWORD n = m_dwObjectCount;
    // Two 32-bit floats per object, so 100 objects need 800 bytes.
    if (TooFewBytes(pStream, uint64_t(n) * 8))
        return FailRead("toolbar records");
    if (n)
    {
        m_pToolbarRecords = new (std::nothrow) SToolbarRecord[n]();
        if (!m_pToolbarRecords)
            return FailRead("toolbar records");
        for (DWORD k = 0; k < n; ++k)
            if (!ReadF32(pStream, &m_pToolbarRecords[k].fImageWidth) ||
                !ReadF32(pStream, &m_pToolbarRecords[k].fImageHeight))
                return FailRead("toolbar record %u", unsigned(k));
    }
    BYTE byMasks = 0;
    if (!ReadU8(pStream, &m_bWobbleEnabled) || !ReadU8(pStream, &m_bWobbleDone) || !ReadU8(pStream, &byMasks))
        return FailRead("wobble and mask count");
    // The amount is not in the file. Loading sets it to 0, whereas a newly constructed level has
    // 1.
    m_fWobble = 0.0f;
    if (TooFewBytes(pStream, uint64_t(byMasks) * 4))
        return FailRead("mask count %u", unsigned(byMasks));
    if (byMasks)
    {
        m_pMasks = new (std::nothrow) SClickMask[byMasks]();
        if (!m_pMasks)
            return FailRead("mask count %u", unsigned(byMasks));
        // Set only now, so the count never promises entries that a failed allocation did not
        // provide.
        m_byMaskCount = byMasks;
    }
    for (DWORD k = 0; k < byMasks; ++k)
    {
        SClickMask& mask = m_pMasks[k];
        DWORD dwWords = 0;
        if (!ReadU32(pStream, &dwWords) || TooFewBytes(pStream, uint64_t(dwWords) * 4))
            return FailRead("mask %u word count", unsigned(k));
        // An empty mask has no array and a word count of 0, but it keeps its place in the table,
        // so the masks after it keep their indices.
        if (dwWords == 0)
            continue;
        mask.pdwBits = new (std::nothrow) DWORD[dwWords];
        if (!mask.pdwBits || !ReadU32s(pStream, mask.pdwBits, dwWords))
        {
            // The word count is stored only after a complete read, so a mask that fails here is
            // left as an empty one.
            DeleteArray(mask.pdwBits);
            return FailRead("mask %u bits", unsigned(k));
        }
        mask.dwWordCount = dwWords;
    }
    return RESULT_OK;
}

// Saves the base state, then only what changes in play or is not in the level file; everything
// else comes back from the definition. The definition must be loaded completely, since the
// per-object tables are read without a null check.
HRESULT CHiddenObjectsLevel::WriteState(CStream* pStream)
{
    if (CLevel::WriteState(pStream) < 0)
        return RESULT_FAILED;
    // The stage count is saved as well, so that ReadState can tell how many stage records follow.
    if (!WriteI32(pStream, m_iPendingTrigger) || !WriteU8(pStream, m_bRestoreResult) ||
        !WriteU8(pStream, m_bTriggerWasVisible) || !WriteU32(pStream, m_dwStageCount))
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        const SHiddenObjectsStage* s = static_cast<const SHiddenObjectsStage*>(GetStage(i));
        if (!WriteTextRecord(pStream, s->triggerText) || !WriteU8(pStream, s->byTriggerBurst))
            return RESULT_FAILED;
        for (const SModeBlock& b : s->modes)
            if (!WriteTextRecord(pStream, b.waitingText) || !WriteTextRecord(pStream, b.entryText) ||
                !WriteTextRecord(pStream, b.endText))
                return RESULT_FAILED;
        for (DWORD k = 0; k < m_dwObjectCount; ++k)
            if (!WriteU8(pStream, s->pbSparkleDone[k]))
                return RESULT_FAILED;
        // Without objects the counter table is null, so the call is left out.
        if (m_dwObjectCount && !WriteU16s(pStream, s->pwDependantCounters, m_dwObjectCount))
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Reads what WriteState wrote into an already loaded definition: the saved texts, sparkle bytes
// and counters replace those from the level file. The definition must therefore be read first.
HRESULT CHiddenObjectsLevel::ReadState(CStream* pStream, DWORD dwVersion)
{
    // The chosen answer is not among the fields saved here, so a restored level starts with none.
    m_byQuizAnswer = QUIZ_NO_ANSWER;
    if (CLevel::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    if (!IsValidMode(DWORD(m_iMode)))
        return FailRead("saved mode %d", int(m_iMode));
    INT iPending = -1;
    BYTE bRestore = 0, bWasVisible = 0;
    DWORD dwStages = 0;
    if (!ReadI32(pStream, &iPending) || !ReadU8(pStream, &bRestore) || !ReadU8(pStream, &bWasVisible) ||
        !ReadU32(pStream, &dwStages))
        return FailRead("hidden-object state");
    // The pending trigger is an object index or -1 for none. With 20 objects -1 to 19 pass.
    if (iPending != -1 && (iPending < 0 || DWORD(iPending) >= m_dwObjectCount))
        return FailRead("saved pending trigger %d", int(iPending));
    // A save with fewer stages than the level is accepted. With 3 saved stages out of 5, stages 0
    // to 2 are restored and 3 and 4 keep the values of the level file.
    if (dwStages > m_dwStageCount)
        return FailRead("saved stage count %u", unsigned(dwStages));
    // A stage's saved part: the trigger text and burst, three texts per mode block, the sparkle bytes and the
    // dependant counters.
    const uint64_t nStageBytes = 11 + uint64_t(MODE_BLOCK_COUNT) * 30 + uint64_t(m_dwObjectCount) * 3;
    // A text record takes 10 bytes in the save. With 50 objects a stage takes 11 + 120 + 150 = 281
    // bytes, the last part being one sparkle byte and a two-byte counter per object.
    if (TooFewBytes(pStream, dwStages * nStageBytes))
        return FailRead("saved stage count %u", unsigned(dwStages));
    for (DWORD i = 0; i < dwStages; ++i)
    {
        SHiddenObjectsStage* s = static_cast<SHiddenObjectsStage*>(GetStage(i));
        if (!ReadTextRecord(pStream, &s->triggerText) || !ReadU8(pStream, &s->byTriggerBurst))
            return FailRead("saved stage %u trigger", unsigned(i));
        for (SModeBlock& b : s->modes)
            if (!ReadTextRecord(pStream, &b.waitingText) || !ReadTextRecord(pStream, &b.entryText) ||
                !ReadTextRecord(pStream, &b.endText))
                return FailRead("saved stage %u mode texts", unsigned(i));
        if (m_dwObjectCount && (!pStream->Read(s->pbSparkleDone, 1, m_dwObjectCount) ||
                                !ReadU16s(pStream, s->pwDependantCounters, m_dwObjectCount)))
            return FailRead("saved stage %u objects", unsigned(i));
    }
    // These were read before the stages but are assigned last, so a save that breaks off in the
    // stage records does not change them.
    m_iPendingTrigger = iPending;
    m_bRestoreResult = bRestore;
    m_bTriggerWasVisible = bWasVisible;
    return RESULT_OK;
}

// The level has nothing of its own to add. ReadProgress likewise takes no bytes beyond the base
// part, and the two have to stay in step.
HRESULT CHiddenObjectsLevel::WriteProgress(CStream* pStream)
{
    return CLevel::WriteProgress(pStream);
}

HRESULT CHiddenObjectsLevel::ReadProgress(CStream* pStream, DWORD dwVersion)
{
    if (CLevel::ReadProgress(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    const SHiddenObjectsStage* s = GetHiddenStage();
    // The quiz is set up anew only if the current stage still has a question. The base read has to
    // come first, since the test uses the restored stage and mode.
    if (m_iMode == HIDDEN_MODE_QUIZ && s && s->quiz.iQuestion != -1)
    {
        StartQuiz();
        m_fTransition = 0.0f;
    }
    // The emitters of the saved game are gone: every sparkle starts anew.
    if (CHiddenObjectsWorld* pWorld = GetWorld())
        if (pWorld->m_pParticules)
            pWorld->m_pParticules->Clear();
    // Has to follow the Clear above, which would otherwise remove the new sparkles as well.
    CreateSparkles();
    return RESULT_OK;
}

namespace
{
// Writes a reaction without its popup, which the caller has to write first, because the popup
// precedes the optional actions. With bActions false nothing stands in for the actions, as
// ReadQuiz expects for an answer without the flag.
bool WriteQuizReaction(CStream* pStream, const SQuizReactionFile& r, bool bActions)
{
    if (bActions && !(WriteActionRefs32(pStream, r.toggle) && WriteActionRefs16(pStream, r.show) &&
                      WriteActionRefs16(pStream, r.hide) && WriteActionRefs16(pStream, r.deactivate) &&
                      WriteActionRefs16(pStream, r.activate) && WriteActionRefs16(pStream, r.setStage)))
        return false;
    return WriteI32(pStream, r.iNextStage) && WriteI32(pStream, r.iNextLevel) && WriteU16(pStream, r.wSound);
}

bool WriteModeBlock(CStream* pStream, const SModeBlockFile& b)
{
    // The count is stored in 16 bits: 65536 objects would be written as 0 with all the words
    // behind it, and the reader would take them for the next fields.
    if (b.objects.size() > 0xFFFF)
        return false;
    return WriteU8(pStream, b.byBurstKind) && WriteU8(pStream, b.bySparkleKind) &&
           WriteTextRecord(pStream, b.entryText) && WriteTextRecord(pStream, b.endText) &&
           WriteU8(pStream, b.bRandomSubset) && WriteU32(pStream, b.dwSeconds) && WriteU8(pStream, b.bFlashlight) &&
           WriteU8(pStream, b.byReserved) && WriteU8(pStream, b.bGhostsAllowed) && WriteI32(pStream, b.iNextStage) &&
           WriteI32(pStream, b.iNextLevel) && WriteU32(pStream, b.dwNextMode) &&
           WriteActionRefs8(pStream, b.hideTooltips) && WriteActionRefs8(pStream, b.showTooltips) &&
           WriteU16(pStream, WORD(b.objects.size())) && WriteU32s(pStream, b.objects.data(), DWORD(b.objects.size()));
}

// A 16-bit count and the list behind it.
bool WriteCountedList(CStream* pStream, const std::vector<DWORD>& list)
{
    // The length is tested first, so a list that is too long writes nothing, not even its count.
    return list.size() <= 0xFFFF && WriteU16(pStream, WORD(list.size())) &&
           WriteU32s(pStream, list.data(), DWORD(list.size()));
}

// Counterpart of ReadStagePart for a level of n objects. Indices, modes and next stages are
// written as given; only the reader checks their ranges, so a file can be written that
// ReadDefinition then refuses.
bool WriteStagePart(CStream* pStream, const SHiddenObjectsStageFile& s, DWORD n)
{
    // A per-object list is either left out or complete. For 40 objects only the lengths 0 and 40
    // are accepted, which also makes the indexing by k below valid.
    auto fits = [n](size_t nSize) { return nSize == 0 || nSize == n; };
    if (!fits(s.noBurst.size()) || !fits(s.sparkle.size()) || !fits(s.linked.size()) || !fits(s.dependants.size()))
        return false;
    if (!WriteU32(pStream, s.dwListLength) || !WriteU32(pStream, s.dwSubsetSize) ||
        !WriteU32(pStream, s.dwInitialMode) || !WriteActionRefs16(pStream, s.triggers) ||
        !WriteI32(pStream, s.iTriggerNextStage) || !WriteI32(pStream, s.iTriggerNextLevel) ||
        !WriteU32(pStream, s.dwTriggerNextMode) || !WriteTextRecord(pStream, s.triggerText) ||
        !WriteActionRefs16(pStream, s.overlays))
        return false;
    for (const SModeBlockFile& b : s.modes)
        if (!WriteModeBlock(pStream, b))
            return false;
    // All burst bytes come first, then all sparkle bytes, because the reader takes each table in
    // one block. An empty list becomes n zero bytes.
    for (const std::vector<BYTE>* pBytes : {&s.noBurst, &s.sparkle})
        for (DWORD k = 0; k < n; ++k)
            if (!WriteU8(pStream, pBytes->empty() ? 0 : (*pBytes)[k]))
                return false;
    for (DWORD k = 0; k < n; ++k)
    {
        // Without a list each object still gets a record of 3 bytes, flag 0 and count 0, since the
        // reader expects one per object.
        const SLinkedObjectsFile l = s.linked.empty() ? SLinkedObjectsFile{} : s.linked[k];
        if (!WriteU8(pStream, l.bNotCounted) || !WriteCountedList(pStream, l.objects))
            return false;
    }
    // A separate loop, matching the reader's second pass; joining it with the one above would
    // interleave the two kinds of records.
    for (DWORD k = 0; k < n; ++k)
    {
        const SDependantsFile d = s.dependants.empty() ? SDependantsFile{} : s.dependants[k];
        if (!WriteU16(pStream, d.wTag) || !WriteCountedList(pStream, d.objects))
            return false;
    }
    if (!WriteU16(pStream, s.wGhostSound) || !WriteU8(pStream, s.byGhostSparkle) || !WriteU8(pStream, s.byGhostBurst))
        return false;
    if (!WriteI32(pStream, s.quiz.iQuestion) || !WriteU32(pStream, s.quiz.dwLayout))
        return false;
    for (const SQuizAnswerFile& a : s.quiz.answers)
        if (!WriteI32(pStream, a.iText) || !WriteU8(pStream, a.bOwnReaction) || !WriteI32(pStream, a.first.iPopup) ||
            !WriteQuizReaction(pStream, a.first, a.bOwnReaction != 0) || !WriteI32(pStream, a.second.iPopup) ||
            !WriteQuizReaction(pStream, a.second, true))
            return false;
    return WriteU16s(pStream, s.wFoundSounds, MODE_BLOCK_COUNT) && WriteU16s(pStream, s.wGroupSounds, MODE_BLOCK_COUNT);
}
} // namespace

// The number of stages is not written in this part: the reader goes by the base part's count. A
// caller that uses this function directly has to supply just as many stages. After a false return
// the stream may already hold some of the data.
bool WriteHiddenObjectsPart(CStream* pStream, const SHiddenObjectsFile& level, DWORD dwObjectCount)
{
    const DWORD n = dwObjectCount;
    // The mask count is a single byte in the file, so 255 masks are the limit.
    if ((!level.toolbarRecords.empty() && level.toolbarRecords.size() != n) || level.masks.size() > 0xFF)
        return false;
    for (const SHiddenObjectsStageFile& s : level.stages)
        if (!WriteStagePart(pStream, s, n))
            return false;
    for (DWORD k = 0; k < n; ++k)
    {
        const SToolbarRecord r = level.toolbarRecords.empty() ? SToolbarRecord{0.0f, 0.0f} : level.toolbarRecords[k];
        if (!WriteF32(pStream, r.fImageWidth) || !WriteF32(pStream, r.fImageHeight))
            return false;
    }
    if (!WriteU8(pStream, level.bWobbleEnabled) || !WriteU8(pStream, level.bWobbleDone) ||
        !WriteU8(pStream, BYTE(level.masks.size())))
        return false;
    for (const std::vector<DWORD>& mask : level.masks)
        if (!WriteU32(pStream, DWORD(mask.size())) || !WriteU32s(pStream, mask.data(), DWORD(mask.size())))
            return false;
    return true;
}

bool WriteHiddenObjectsLevelFile(CStream* pStream, const char* pszAppName, const SElementDefinition& definition,
                                 const SLevelBaseFile& base, const SHiddenObjectsFile& level)
{
    // The stage counts are compared before the first byte is written. The && chain then fixes the
    // order of the file and stops at the first part that fails. The object count comes from the
    // element definition, so the per-object lists are measured against the objects actually
    // written.
    return base.stages.size() == level.stages.size() && WriteDataHeader(pStream, DATA_HEADER_VERSION, pszAppName) &&
           WriteElementDefinition(pStream, definition) && WriteLevelBase(pStream, base) &&
           WriteHiddenObjectsPart(pStream, level, DWORD(definition.objects.size()));
}
