// CShootLevel: the SHOOT mini-game: targets appear in slots, stay and fade; hits and escapes score through
// pop-ups until the goal or the losing score; its level-file part, progress, drawing and tutorial pages.
#include "game/levels/ShootLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/levels/MiniGameBoard.h"
#include "game/levels/ObjectKinds.h"

namespace
{
constexpr DWORD kWhite = 0xFFFFFFFF;
// Times in the level file are in seconds and the time factor is in frames; this converts between
// them.
constexpr FLOAT kFramesPerSecond = 30.0f;
// A draw that keeps missing what it looks for is tried this often before the first fitting value is taken.
constexpr int kMaxDraws = 64;
// How often one appearance is drawn again when its target lies too close to one already showing.
constexpr int kSpawnTries = 3;
// The hit burst: texture 1, the class's particle + 4, curve 3, one second.
constexpr DWORD kBurstTexture = 1;
constexpr DWORD kBurstFirstPart = 4;
constexpr DWORD kBurstCurve = 3;
constexpr FLOAT kBurstLife = 1.0f;
// Collision shapes of the debug view.
constexpr DWORD kDebugHit = 0xFFFF9600;
constexpr DWORD kDebugEscapeGain = 0xFF00FF00;
constexpr DWORD kDebugOther = 0xFFFF0000;
constexpr DWORD kTutorialKind = 5;
constexpr INT kTutorialFirstPage = 24;
constexpr INT kTutorialLastPage = 30;
// Page 30 + i shows the i-th class that has a page.
constexpr INT kFirstClassPage = 30;
// Shown after the class pages.
constexpr DWORD kClosingTextEntry = 1;

// The filter for the scene pass of Render. Targets are not let through there because they are
// drawn slot by slot, with their own fade and place.
bool IsBackdropKind(DWORD dwKind)
{
    return dwKind == OBJECT_KIND_MASK || dwKind == OBJECT_KIND_IO;
}

// |i| of points from a file; the most negative value has no positive twin.
INT Magnitude(INT i)
{
    return i == INT32_MIN ? INT32_MAX : std::abs(i);
}

// Reads the fields one by one, 30 bytes in all, and stops at the first that fails. The order is
// the file's, not necessarily the struct's, and must match WriteClass.
bool ReadClass(CStream* pStream, SShootClass* p)
{
    return ReadI32(pStream, &p->iEscapePoints) && ReadI32(pStream, &p->iHitPoints) && ReadU8(pStream, &p->byParticle) &&
           ReadI16(pStream, &p->nHitSound) && ReadF32(pStream, &p->fAppearSeconds) &&
           ReadF32(pStream, &p->fVanishSeconds) && ReadI32(pStream, &p->iDescriptionText) &&
           ReadU8(pStream, &p->byDescriptionFlag) && ReadU32(pStream, &p->dwDescriptionExtra) &&
           ReadU8(pStream, &p->byDescriptionFlag2) && ReadU8(pStream, &p->byExampleTarget);
}

// The mirror of ReadClass: a field added or moved here must be added or moved there too, or what
// follows in the file shifts.
bool WriteClass(CStream* pStream, const SShootClass& c)
{
    return WriteI32(pStream, c.iEscapePoints) && WriteI32(pStream, c.iHitPoints) && WriteU8(pStream, c.byParticle) &&
           WriteI16(pStream, c.nHitSound) && WriteF32(pStream, c.fAppearSeconds) &&
           WriteF32(pStream, c.fVanishSeconds) && WriteI32(pStream, c.iDescriptionText) &&
           WriteU8(pStream, c.byDescriptionFlag) && WriteU32(pStream, c.dwDescriptionExtra) &&
           WriteU8(pStream, c.byDescriptionFlag2) && WriteU8(pStream, c.byExampleTarget);
}

// Draws with pfDraw until pfWanted takes the value; after kMaxDraws the first wanted value below n stands in,
// and -1 when none is wanted.
template <typename TDraw, typename TWanted> INT DrawUntil(INT n, TDraw pfDraw, TWanted pfWanted)
{
    // Random draws keep the choice even while enough values fit. With one wanted value in 100,
    // about half of the runs of 64 draws miss it, hence the scan below.
    for (int i = 0; i < kMaxDraws; ++i)
    {
        const INT d = pfDraw();
        if (pfWanted(d))
            return d;
    }
    // Goes up from 0, so the fallback always picks the lowest wanted value and the search is sure
    // to end.
    for (INT d = 0; d < n; ++d)
        if (pfWanted(d))
            return d;
    return -1;
}
} // namespace

CShootLevel::CShootLevel(SSharedInfos* pSharedInfos, WORD wIndex)
    : CMiniGameLevel(pSharedInfos, wIndex,
                     {ELEMENT_TYPE_SHOOT, sizeof(SShootStage), kTutorialKind, kTutorialFirstPage, kTutorialLastPage})
{
}

// The body runs before the base destructor, so the stage records that FreeStageTables walks
// through are still there.
CShootLevel::~CShootLevel()
{
    FreeSlots();
    FreeTargets();
    FreePopups();
    FreeStageTables();
}

// The slots come from calloc, in Restart and ReadKindProgress alike, so they go back through free
// and not delete. The count falls to 0 with them, which ends the loops over slots.
void CShootLevel::FreeSlots()
{
    std::free(m_pSlots);
    m_pSlots = nullptr;
    m_dwSlotCount = 0;
}

void CShootLevel::FreeTargets()
{
    delete[] pTargets;
    delete[] pTargetCentres;
    pTargets = nullptr;
    pTargetCentres = nullptr;
    dwTargetCount = 0;
}

// The list holds bare pointers and the level owns what they point to, so each pop-up is deleted
// before its node is removed; RemoveCurrent then yields the next value. Scores still waiting in
// the pop-ups are lost with them.
void CShootLevel::FreePopups()
{
    for (void* p = m_listPopups.GetFirst(); p; p = m_listPopups.RemoveCurrent())
        delete static_cast<SShootPopup*>(p);
}

// The stage records are owned by the base, which knows nothing of these three arrays. They must be
// freed while the records and m_dwStageCount still stand, or their pointers are lost. Setting them
// to null lets the method be called again without harm, as the teardown and read paths do.
void CShootLevel::FreeStageTables()
{
    for (DWORD i = 0; i < m_dwStageCount; ++i)
        if (SShootStage* p = static_cast<SShootStage*>(GetStage(i)))
        {
            delete[] p->pClasses;
            delete[] p->pbyTargetClass;
            delete[] p->pCellPositions;
            p->pClasses = nullptr;
            p->pbyTargetClass = nullptr;
            p->pCellPositions = nullptr;
        }
}

SShootStage* CShootLevel::CurrentShootStage()
{
    return static_cast<SShootStage*>(GetStage(m_dwCurrentStage));
}

// A grid of 4 columns and 3 rows has 12 slots whatever the number of targets; without a grid there
// are as many slots as targets. Progress records depend on this count, so a saved stage must keep
// its grid.
DWORD CShootLevel::GetSlotCount()
{
    const SShootStage* p = CurrentShootStage();
    if (!p)
        return 0;
    return p->bGrid ? DWORD(p->byGridColumns) * p->byGridRows : dwTargetCount;
}

// Goes from target to class through the current stage's own table, so the same target can score
// differently in another stage. Null covers an index out of range and a stage without tables;
// callers test for it.
const SShootClass* CShootLevel::GetTargetClass(DWORD dwTarget)
{
    const SShootStage* p = CurrentShootStage();
    if (!p || dwTarget >= dwTargetCount || !p->pbyTargetClass || p->pbyTargetClass[dwTarget] >= p->byClassCount)
        return nullptr;
    return &p->pClasses[p->pbyTargetClass[dwTarget]];
}

FLOAT CShootLevel::GetTargetRadius(DWORD dwTarget)
{
    // The element's record has no radius of its own: the hint value stands for it.
    if (dwTarget >= dwTargetCount || !m_pObjects || pTargets[dwTarget].dwObject >= m_dwObjectCount)
        return 0.0f;
    return m_pObjects[pTargets[dwTarget].dwObject].fHintValue;
}

// ---------------------------------------------------------------------------------------------------------------
// Engine objects, stages and the level file.

HRESULT CShootLevel::Init()
{
    // Creates an empty texture object. Build fills it for the stage at hand, and it lives on until
    // Release.
    if (CLevel::Init() < 0)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return RESULT_FAILED;
    m_pStageTexture = pEngine->CreateTexture(MINIGAME_TEXTURE_FLAGS, MINIGAME_FILTER_FLAGS);
    return m_pStageTexture ? RESULT_OK : RESULT_FAILED;
}

// The stage tables go before the base's Release because they hang from the base's stage records.
// Setting the built stage to -1 forces a new Build before cells or textures are used again.
HRESULT CShootLevel::Release()
{
    DestroyEngineObjects(m_pSharedInfos, {}, {&m_pStageTexture});
    FreeSlots();
    FreeTargets();
    FreeStageTables();
    FreePopups();
    m_iBuiltStage = -1;
    return CLevel::Release();
}

HRESULT CShootLevel::ReadDefinition(CStream* pStream)
{
    // Done before the base reads, since its read may replace the stage records and the arrays they
    // point to could then no longer be reached.
    FreeStageTables();
    if (CLevel::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    return ReadShootPart(pStream);
}

HRESULT CShootLevel::ReadShootPart(CStream* pStream)
{
    // Read again (a reused level): the stages' own tables go first.
    FreeStageTables();
    // Stage 0 is also given for failures in the part that comes before the stages.
    auto Fail = [&](DWORD dwStage, const char* pszField)
    { return FailRead("%s (stage %u)", pszField, unsigned(dwStage)); };
    // After this the target count is 0 until both new arrays exist, so a read that fails in
    // between leaves no count without its arrays.
    FreeTargets();
    DWORD n = 0;
    if (!ReadU32(pStream, &n))
        return Fail(0, "target count");
    // Checked before anything is allocated, so a damaged count cannot ask for a huge block. The
    // product is taken in 64 bits and cannot wrap.
    if (n > SHOOT_MAX_TARGETS || StreamHasFewer(pStream, uint64_t(n) * SHOOT_TARGET_BYTES))
        return Fail(0, "target count beyond the slots or the file");
    // At least one element is asked for, so null means failure and not an empty level.
    pTargets = new (std::nothrow) SShootTarget[n ? n : 1]();
    pTargetCentres = new (std::nothrow) vec3[n ? n : 1]();
    if (!pTargets || !pTargetCentres)
        return Fail(0, "targets");
    dwTargetCount = n;
    for (DWORD i = 0; i < n; ++i)
    {
        SShootTarget& t = pTargets[i];
        // A target takes 8 bytes: the object index, the spawn flag and three bytes that are kept
        // as read.
        if (!ReadU32(pStream, &t.dwObject) || !ReadU8(pStream, &t.bSpawns) || !pStream->Read(t.abyKept, 1, 3))
            return Fail(0, "target");
        // Spawn, Render and the pick use this index without testing it again, so it has to be
        // settled here.
        if (t.dwObject >= m_dwObjectCount)
            return Fail(0, "target beyond the objects");
    }
    // The centres form a block of their own after the last target, not a part of each target's
    // record.
    for (DWORD i = 0; i < n; ++i)
        if (!ReadF32(pStream, &pTargetCentres[i].x) || !ReadF32(pStream, &pTargetCentres[i].y) ||
            !ReadF32(pStream, &pTargetCentres[i].z))
            return Fail(0, "target centre");
    FLOAT fCounterX = 0.0f, fCounterY = 0.0f;
    if (!ReadF32(pStream, &fCounterX) || !ReadF32(pStream, &fCounterY))
        return Fail(0, "counter");
    m_vCounter = {fCounterX, fCounterY, 0.0f};

    const CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SShootStage* p = static_cast<SShootStage*>(GetStage(i));
        if (!ReadU8(pStream, &p->bGrid) || !ReadU8(pStream, &p->byGridColumns) || !ReadU8(pStream, &p->byGridRows) ||
            !ReadF32(pStream, &p->fGridOffsetY) || !ReadCharField(pStream, p->szTexture, SHOOT_TEXTURE_CHARS))
            return Fail(i, "grid and texture");
        if (!ReadU8(pStream, &p->bySpawnMinSeconds) || !ReadU8(pStream, &p->bySpawnMaxSeconds) ||
            !ReadU8(pStream, &p->bySpawnCount) || !ReadU8(pStream, &p->byStayMinSeconds) ||
            !ReadU8(pStream, &p->byStayMaxSeconds) || !ReadU32(pStream, &p->dwReserved1))
            return Fail(i, "spawn and stay times");
        if (!ReadI32(pStream, &p->iNextStage) || !ReadI32(pStream, &p->iNextLevel))
            return Fail(i, "next stage and level");
        // Tested while loading, so that EndSolvedStage can request the stage without a check.
        if (!IsNextStageValid(p->iNextStage, m_dwStageCount))
            return Fail(i, "next stage beyond the stages");
        if (!IsNextLevelValid(p->iNextLevel, pWorld))
            return Fail(i, "next level beyond the levels");
        if (!ReadU32(pStream, &p->dwReserved2) || !ReadI32(pStream, &p->iGoal) || !ReadI32(pStream, &p->iSolveBonus) ||
            !ReadI32(pStream, &p->iLoseScore) || !ReadF32(pStream, &p->fSolveBonusSeconds) ||
            !ReadI16(pStream, &p->nButtonSound) || !ReadI16(pStream, &p->nMissSound) ||
            !ReadI16(pStream, &p->nSolvedSound) || !ReadU8(pStream, &p->byClassCount))
            return Fail(i, "score and sounds");
        // Besides the classes the stage holds one byte per target: with 3 classes and 20 targets,
        // three class records and 20 bytes must still be there.
        if (StreamHasFewer(pStream, uint64_t(p->byClassCount) * SHOOT_CLASS_BYTES + n))
            return Fail(i, "classes beyond the file");
        // Stored in the stage record at once, so that after a later failure FreeStageTables still
        // finds and frees it.
        p->pClasses = new (std::nothrow) SShootClass[p->byClassCount ? p->byClassCount : 1];
        p->pbyTargetClass = new (std::nothrow) BYTE[n ? n : 1]();
        if (!p->pClasses || !p->pbyTargetClass)
            return Fail(i, "classes");
        for (DWORD k = 0; k < p->byClassCount; ++k)
        {
            if (!ReadClass(pStream, &p->pClasses[k]))
                return Fail(i, "class");
            // The example target matters just for a class with a description, as one without has
            // no tutorial page. For the others the byte is let through unchecked.
            if (p->pClasses[k].iDescriptionText != -1 && p->pClasses[k].byExampleTarget >= n)
                return Fail(i, "example target beyond the targets");
        }
        if (n && !pStream->Read(p->pbyTargetClass, 1, n))
            return Fail(i, "target classes");
        // Every target needs a class that exists, so a stage with targets but no classes is
        // refused here.
        for (DWORD t = 0; t < n; ++t)
            if (p->pbyTargetClass[t] >= p->byClassCount)
                return Fail(i, "target class beyond the classes");
        if (!ReadI32(pStream, &p->iLoseText) || !ReadU8(pStream, &p->byLoseTextFlag) ||
            !ReadU32(pStream, &p->dwLoseTextExtra) || !ReadU8(pStream, &p->bLoseTextOff) ||
            !ReadU16(pStream, &p->wHintReward))
            return Fail(i, "losing text and reward");
    }
    return RESULT_OK;
}

// Writes the layout ReadShootPart reads: targets, then their centres, the counter, and stage by
// stage the settings, classes, target classes and losing text. False can come after part of it was
// written, so the stream is then not a usable file.
bool WriteShootPart(CStream* pStream, const SShootLevelFile& level)
{
    const size_t n = level.targets.size();
    if (n > SHOOT_MAX_TARGETS || !WriteU32(pStream, DWORD(n)))
        return false;
    // The zero byte and the zero word fill the three bytes that the reader keeps with a target.
    for (const SShootTargetFile& t : level.targets)
        if (!WriteU32(pStream, t.dwObject) || !WriteU8(pStream, t.bSpawns) || !WriteU8(pStream, 0) ||
            !WriteU16(pStream, 0))
            return false;
    for (const SShootTargetFile& t : level.targets)
        if (!WriteF32(pStream, t.vCentre.x) || !WriteF32(pStream, t.vCentre.y) || !WriteF32(pStream, t.vCentre.z))
            return false;
    if (!WriteF32(pStream, level.fCounterX) || !WriteF32(pStream, level.fCounterY))
        return false;
    for (const SShootStageFile& s : level.stages)
    {
        // The class count is stored in one byte, which sets the limit of 255. The target classes
        // are either given for each target or left out altogether.
        if (s.classes.size() > 255 || (!s.targetClasses.empty() && s.targetClasses.size() != n))
            return false;
        if (!WriteU8(pStream, s.bGrid) || !WriteU8(pStream, s.byGridColumns) || !WriteU8(pStream, s.byGridRows) ||
            !WriteF32(pStream, s.fGridOffsetY) || !WriteCharField(pStream, s.strTexture.c_str(), SHOOT_TEXTURE_CHARS) ||
            !WriteU8(pStream, s.bySpawnMinSeconds) || !WriteU8(pStream, s.bySpawnMaxSeconds) ||
            !WriteU8(pStream, s.bySpawnCount) || !WriteU8(pStream, s.byStayMinSeconds) ||
            !WriteU8(pStream, s.byStayMaxSeconds) || !WriteU32(pStream, s.dwReserved1) ||
            !WriteI32(pStream, s.iNextStage) || !WriteI32(pStream, s.iNextLevel) || !WriteU32(pStream, s.dwReserved2) ||
            !WriteI32(pStream, s.iGoal) || !WriteI32(pStream, s.iSolveBonus) || !WriteI32(pStream, s.iLoseScore) ||
            !WriteF32(pStream, s.fSolveBonusSeconds) || !WriteI16(pStream, s.nButtonSound) ||
            !WriteI16(pStream, s.nMissSound) || !WriteI16(pStream, s.nSolvedSound) ||
            !WriteU8(pStream, BYTE(s.classes.size())))
            return false;
        for (const SShootClass& c : s.classes)
            if (!WriteClass(pStream, c))
                return false;
        // With no target classes given, each target gets class 0.
        for (size_t t = 0; t < n; ++t)
            if (!WriteU8(pStream, s.targetClasses.empty() ? 0 : s.targetClasses[t]))
                return false;
        if (!WriteI32(pStream, s.iLoseText) || !WriteU8(pStream, s.byLoseTextFlag) ||
            !WriteU32(pStream, s.dwLoseTextExtra) || !WriteU8(pStream, s.bLoseTextOff) ||
            !WriteU16(pStream, s.wHintReward))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Progress.

HRESULT CShootLevel::WriteKindProgress(CStream* pStream)
{
    // The record belongs to the current stage: its slots, the score and solved flag, the stage's
    // losing text, the button bytes and the charges. Pop-ups are not written, so changes still
    // fading are not part of the record.
    const SShootStage* pStage = CurrentShootStage();
    if (!pStage)
        return RESULT_FAILED;
    // Always the current stage's slots, as the reader expects them; a level never entered has them empty.
    const DWORD n = GetSlotCount();
    // The slots in memory are used when their number fits the stage; otherwise empty ones are
    // written in their place, so that the record keeps the length the reader works out.
    const bool bSlots = m_pSlots && m_dwSlotCount == n;
    for (DWORD i = 0; i < n; ++i)
    {
        const SShootSlot s = bSlots ? m_pSlots[i] : SShootSlot{SHOOT_NO_TARGET, 0.0f, 0, SHOOT_APPEARING};
        // A slot takes 16 bytes; the zeros are filler that the reader skips, and dropping them
        // would shift the fields after them.
        if (!WriteU8(pStream, s.byTarget) || !WriteU8(pStream, 0) || !WriteU16(pStream, 0) ||
            !WriteF32(pStream, s.fFade) || !WriteU8(pStream, s.byStaySeconds) || !WriteU8(pStream, 0) ||
            !WriteU16(pStream, 0) || !WriteI32(pStream, s.iState))
            return RESULT_FAILED;
    }
    if (!WriteI32(pStream, m_iScore) || !WriteU8(pStream, m_bSolved) || !WriteI32(pStream, pStage->iLoseText) ||
        !WriteU8(pStream, pStage->byLoseTextFlag) || !WriteU32(pStream, pStage->dwLoseTextExtra) ||
        !WriteU8(pStream, pStage->bLoseTextOff) || !pStream->Write(m_abButtons, 1, SHOOT_BUTTON_COUNT) ||
        !WriteCharges(pStream, GetGameData()))
        return RESULT_FAILED;
    return RESULT_OK;
}

// Takes the record in the order WriteKindProgress wrote it, into locals first, and touches the
// level once the last field has been read and checked.
HRESULT CShootLevel::ReadKindProgress(CStream* pStream)
{
    SShootStage* pStage = CurrentShootStage();
    if (!pStage)
        return RESULT_FAILED;
    const DWORD n = GetSlotCount();
    // The slot count comes from the stage and not from the record, so a record too short for this
    // stage's grid is refused before memory is taken.
    if (StreamHasFewer(pStream, uint64_t(n) * SHOOT_SLOT_BYTES))
        return RESULT_FAILED;
    // Read into a copy: a damaged record leaves the level as it was.
    SShootSlot* pSlots = static_cast<SShootSlot*>(std::calloc(n ? n : 1, sizeof(SShootSlot)));
    if (!pSlots)
        return RESULT_FAILED;
    bool bGood = true;
    for (DWORD i = 0; i < n && bGood; ++i)
    {
        SShootSlot& s = pSlots[i];
        BYTE byPad = 0;
        WORD wPad = 0;
        // The checks keep later code sound: the target is used as an index, and the state selects
        // a step in UpdateSlots. A fade that is not a number would pass neither of the comparisons
        // there, and its slot would never move on or empty.
        bGood = ReadU8(pStream, &s.byTarget) && ReadU8(pStream, &byPad) && ReadU16(pStream, &wPad) &&
                ReadF32(pStream, &s.fFade) && ReadU8(pStream, &s.byStaySeconds) && ReadU8(pStream, &byPad) &&
                ReadU16(pStream, &wPad) && ReadI32(pStream, &s.iState) &&
                (s.byTarget == SHOOT_NO_TARGET || s.byTarget < dwTargetCount) && s.iState >= SHOOT_APPEARING &&
                s.iState <= SHOOT_VANISHING_HIT && std::isfinite(s.fFade);
    }
    INT iScore = 0, iLoseText = -1;
    BYTE bSolved = 0, byLoseTextFlag = 0, bLoseTextOff = 0;
    DWORD dwLoseTextExtra = 0;
    BYTE abButtons[SHOOT_BUTTON_COUNT];
    FLOAT fSolve = 0.0f, fSkip = 0.0f;
    // Begins with bGood, so nothing more is read after a bad slot.
    bGood = bGood && ReadI32(pStream, &iScore) && ReadU8(pStream, &bSolved) && ReadI32(pStream, &iLoseText) &&
            ReadU8(pStream, &byLoseTextFlag) && ReadU32(pStream, &dwLoseTextExtra) && ReadU8(pStream, &bLoseTextOff) &&
            pStream->Read(abButtons, 1, SHOOT_BUTTON_COUNT) && ReadCharges(pStream, &fSolve, &fSkip);
    if (!bGood)
    {
        std::free(pSlots);
        return RESULT_FAILED;
    }
    // From here on nothing can fail: the copy becomes the level's slots, and the old block is
    // freed first so that it does not leak.
    FreeSlots();
    m_pSlots = pSlots;
    m_dwSlotCount = n;
    // The record holds no spawn wait: the stage goes on as one read at the program's start, not after the wait that
    // an earlier play left.
    m_fSpawnWait = 0.0f;
    m_iScore = iScore;
    m_bSolved = bSolved;
    pStage->iLoseText = iLoseText;
    pStage->byLoseTextFlag = byLoseTextFlag;
    pStage->dwLoseTextExtra = dwLoseTextExtra;
    pStage->bLoseTextOff = bLoseTextOff;
    // The buttons come back together with the charges below. UpdateCharges changes a button when
    // its charge runs out, so a charge saved at 0 depends on the saved byte to show as ready.
    std::memcpy(m_abButtons, abButtons, sizeof(m_abButtons));
    RestoreCharges(fSolve, fSkip);
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Files, stage entry and sounds.

HRESULT CShootLevel::LoadFiles()
{
    // The order matters: Build reads the part textures of the scene mesh, which the base has to
    // load first. When the base fails, Build is not run.
    if (CLevel::LoadFiles() < 0 || Build() < 0)
        return RESULT_FAILED;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->LoadGamesButtonsTexture();
    return RESULT_OK;
}

// Takes the textures off the mesh parts before either is released, so that no part is left
// pointing at a texture that is gone. The clean-up goes on when the base fails, and its result is
// returned at the end.
HRESULT CShootLevel::UnloadFiles()
{
    for (DWORD i = 0; m_pSceneMesh && i < dwTargetCount; ++i)
        m_pSceneMesh->SetPartTexture(nullptr, pTargets[i].dwObject, 0);
    // These pointers were taken from the mesh being unloaded; emptying the list makes the next
    // Build collect them afresh.
    m_vOwnTargetTextures.clear();
    const HRESULT hr = CLevel::UnloadFiles();
    // The texture's contents go but the object stays, as Build refuses to run without it; Release
    // is what destroys it.
    ReleaseEngineObjects({}, {m_pStageTexture});
    FreePopups();
    m_iBuiltStage = -1;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->UnloadGamesButtonsTexture();
    return hr;
}

// Prepares the current stage: the grid's cell positions and the texture its targets wear.
// LoadFiles runs it after loading, and EnterStage when the stage differs from the one last built.
HRESULT CShootLevel::Build()
{
    SShootStage* p = CurrentShootStage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!p || !pWorld || !pData || !m_pStageTexture)
        return RESULT_FAILED;
    // A stage may be built more than once, so its earlier cells are freed first. Cells of other
    // stages stay until FreeStageTables.
    delete[] p->pCellPositions;
    p->pCellPositions = nullptr;
    if (p->bGrid)
    {
        const INT iColumns = p->byGridColumns, iRows = p->byGridRows;
        const DWORD dwCells = DWORD(iColumns) * DWORD(iRows);
        p->pCellPositions = new (std::nothrow) vec3[dwCells ? dwCells : 1];
        if (!p->pCellPositions)
            return RESULT_FAILED;
        // The zooms scale the cells as the background is scaled to fit the screen, so the grid
        // stays over the same spots of the picture. L moves it right by the menu bar's width while
        // the HUD shows.
        const FLOAT zx = pWorld->GetFitZoomX(m_fBackgroundWidth, IsHudHidden() ? 1 : 0);
        const FLOAT zy = pWorld->GetFitZoomY(m_fBackgroundHeight, IsObjectListHidden() ? 1 : 0);
        const FLOAT L = IsHudHidden() || !pWorld->m_pToolbar ? 0.0f : pWorld->m_pToolbar->m_fMenubarWidth;
        const FLOAT W = pData->m_fBackgroundTextureWidth, H = pData->m_fBackgroundTextureHeight;
        for (INT r = 0; r < iRows; ++r)
            for (INT c = 0; c < iColumns; ++c)
                p->pCellPositions[c + r * iColumns] = {
                    // Dividing by one more than the number of columns leaves an equal gap at both
                    // edges. With 4 columns, a width of 1000, a zoom of 1 and a menu bar of 100,
                    // the centres are at 300, 500, 700 and 900. The rows work alike, moved down by
                    // the stage's scaled offset instead.
                    FLOAT(c + 1) * (W / FLOAT(iColumns + 1)) * zx + L,
                    zy * p->fGridOffsetY + FLOAT(r + 1) * (H / FLOAT(iRows + 1)) * zy, 0.0f};
    }
    // The targets' own textures, as the scene mesh was loaded with them: a stage that names no texture shows them.
    if (m_pSceneMesh && m_vOwnTargetTextures.empty())
        for (DWORD i = 0; i < dwTargetCount; ++i)
            m_vOwnTargetTextures.push_back(m_pSceneMesh->GetPartTexture(pTargets[i].dwObject, 0));
    // The own textures must have been noted above by now, since the loop below overwrites them on
    // the mesh. This empties the stage texture of the last stage's picture before another is
    // loaded.
    m_pStageTexture->Release();
    if (p->szTexture[0] && LoadNamedTexture(m_pSharedInfos, m_pStageTexture, p->szTexture) < 0)
        return RESULT_FAILED;
    // Each target's part is set again on every build, so a stage without a texture gets the own
    // ones back after a stage that had replaced them.
    for (DWORD i = 0; m_pSceneMesh && i < dwTargetCount && i < m_vOwnTargetTextures.size(); ++i)
        m_pSceneMesh->SetPartTexture(p->szTexture[0] ? m_pStageTexture : m_vOwnTargetTextures[i], pTargets[i].dwObject,
                                     0);
    // Set last: a build that failed leaves the old number, so entering the stage tries again.
    m_iBuiltStage = INT(m_dwCurrentStage);
    return RESULT_OK;
}

// Collects the hit sounds of the targets that can appear, then the stage's button, miss and solved
// sounds. Two targets of one class add the same sound twice; the list is passed on as it is.
void CShootLevel::PlayStageSounds()
{
    CLevel::PlayStageSounds();
    const SShootStage* p = CurrentShootStage();
    if (!p)
        return;
    std::vector<SHORT> sounds;
    for (DWORD i = 0; i < dwTargetCount; ++i)
        if (const SShootClass* pClass = GetTargetClass(i); pClass && pTargets[i].bSpawns)
            sounds.push_back(pClass->nHitSound);
    sounds.insert(sounds.end(), {p->nButtonSound, p->nMissSound, p->nSolvedSound});
    AddStageSounds(GetWorld(), sounds.data(), DWORD(sounds.size()));
}

// Enters with empty slots, a score of 0 and both charges full. A failure does not cut this short:
// the level is still reset, and the base's failure is returned ahead of that of the build.
HRESULT CShootLevel::EnterStage(DWORD dwReason)
{
    const HRESULT hr = CLevel::EnterStage(dwReason);
    // Cleared so that OnLeave can show this stage's leave text.
    m_bStageCompleted = 0;
    // A stage of another grid or texture than the one last built builds its cells anew.
    HRESULT hrBuild = RESULT_OK;
    // Before the files are loaded there is no mesh to dress; LoadFiles then does the build.
    if (m_bLoaded && m_iBuiltStage != INT(m_dwCurrentStage))
        hrBuild = Build();
    // The reset marks both buttons as charging, and StartCharges then fills the charges that go
    // with them.
    Restart(1);
    StartCharges();
    return hr < 0 ? hr : hrBuild;
}

// ---------------------------------------------------------------------------------------------------------------
// Play.

void CShootLevel::Restart(BYTE bReset)
{
    // Starts play over on the current stage. With bReset 0, as after a loss or the RESTART button,
    // the SOLVE and SKIP buttons and their charges run on; with 1 they are shown as charging.
    m_abButtons[MINIGAME_BUTTON_RESTART] = 1;
    m_abButtons[MINIGAME_BUTTON_NEVER] = 0;
    if (bReset)
    {
        m_abButtons[MINIGAME_BUTTON_SOLVE] = m_abButtons[MINIGAME_BUTTON_SKIP] = 0;
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = m_abButtons[MINIGAME_BUTTON_SKIP_CHARGING] = 1;
    }
    // Allocated anew rather than wiped, because the stage now current may need another number of
    // slots. If the allocation fails, the null pointer and count 0 stop play and drawing.
    FreeSlots();
    const DWORD n = GetSlotCount();
    m_pSlots = static_cast<SShootSlot*>(std::calloc(n ? n : 1, sizeof(SShootSlot)));
    if (m_pSlots)
    {
        m_dwSlotCount = n;
        // A zeroed slot would hold target 0, so each is marked empty.
        for (DWORD i = 0; i < n; ++i)
            m_pSlots[i].byTarget = SHOOT_NO_TARGET;
    }
    // The first targets come after about one second, whatever the stage's spawn times.
    m_fSpawnWait = kFramesPerSecond;
    m_iTutorialClass = -1;
    m_bSolved = 0;
    m_iScore = 0;
    // Drops changes not yet counted, so points from the play before cannot reach the new score. It
    // also frees the pop-up UpdatePopups may be working on, which is why that method returns at
    // once after a loss.
    FreePopups();
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pHint)
        pWorld->m_pHint->FillCharge();
}

// Sets the wait until the next round, then tries to place a few targets in free slots, keeping
// them apart from those already showing. It may place fewer than drawn, or none.
void CShootLevel::Spawn()
{
    const SShootStage* p = CurrentShootStage();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!p || !m_pSlots || !pMath || !m_pObjects)
        return;
    SSharedInfos* pInfos = m_pSharedInfos;
    INT iFree = 0;
    for (DWORD i = 0; i < m_dwSlotCount; ++i)
        iFree += m_pSlots[i].byTarget == SHOOT_NO_TARGET ? 1 : 0;
    // Taken as signed numbers, so a maximum below the minimum gives a negative range instead of a
    // huge one.
    const FLOAT fRange = FLOAT(INT(p->bySpawnMaxSeconds) - INT(p->bySpawnMinSeconds));
    // The random number divided by 2 to the power of 32 gives a fraction from 0 to 1. With 2 and 5
    // seconds and a fraction of 0.5, the wait is 3.5 seconds, or 105 frames.
    m_fSpawnWait =
        (FLOAT(p->bySpawnMinSeconds) + FLOAT(double(GetRandom(pInfos)) / 4294967296.0) * fRange) * kFramesPerSecond;
    // No more appearances than free slots are tried.
    const INT k = std::min(DrawBelow(pInfos, p->bySpawnCount), iFree);
    const INT iTargets = INT(dwTargetCount), iSlots = INT(m_dwSlotCount);
    // Both tests check the range before the array is read, so an unsuitable draw is turned down
    // and not used as an index.
    auto Spawns = [&](INT t) { return t >= 0 && t < iTargets && pTargets[t].bSpawns; };
    auto IsFree = [&](INT s) { return s >= 0 && s < iSlots && m_pSlots[s].byTarget == SHOOT_NO_TARGET; };
    for (INT a = 0; a < k; ++a)
        for (int iTry = 0; iTry < kSpawnTries; ++iTry)
        {
            // With no target able to appear (or no free slot) the appearance is dropped.
            const INT t = DrawUntil(
                iTargets, [&] { return DrawBelow(pInfos, iTargets); }, Spawns);
            const INT s = DrawUntil(
                iSlots, [&] { return DrawBelow(pInfos, iSlots); }, IsFree);
            // Ends the whole round: if no target may appear or no slot is free now, the remaining
            // appearances would fare no better.
            if (t < 0 || s < 0)
                return;
            const vec3& vPos = m_pObjects[pTargets[t].dwObject].vCentre;
            bool bClose = false;
            // Compares the target with those showing in the other slots, by their objects' own
            // centres and not by grid cells. A target that is already showing is at distance 0
            // from itself, so with a positive radius it is not shown twice.
            for (INT o = 0; o < iSlots && !bClose; ++o)
            {
                const BYTE byOther = m_pSlots[o].byTarget;
                if (o == s || byOther == SHOOT_NO_TARGET)
                    continue;
                const vec3& vOther = m_pObjects[pTargets[byOther].dwObject].vCentre;
                const vec3 d = {vPos.x - vOther.x, vPos.y - vOther.y, vPos.z - vOther.z};
                // The larger radius decides: with radii of 30 and 50, a distance of 45 is too
                // close.
                bClose = pMath->Vec3Length(&d) < std::max(GetTargetRadius(DWORD(t)), GetTargetRadius(byOther));
            }
            // Draws both target and slot again; after the last try this appearance is given up and
            // the next one has its turn.
            if (bClose)
                continue;
            SShootSlot& slot = m_pSlots[s];
            slot.byTarget = BYTE(t);
            // The stay is drawn here for each appearance and kept in the slot in whole seconds, at
            // least the minimum plus what the draw adds.
            slot.byStaySeconds =
                BYTE(p->byStayMinSeconds + DrawBelow(pInfos, INT(p->byStayMaxSeconds) - INT(p->byStayMinSeconds)));
            slot.iState = SHOOT_APPEARING;
            slot.fFade = 0.0f;
            // Leaves the tries, not the round: the next appearance follows.
            break;
        }
}

// The screen place where the slot's target is drawn, used for its pop-ups. Without a grid it is
// the target's centre moved by the scene matrix's translation, elements 12 and 13; the slot must
// then hold a target, as its number is used as an index.
vec3 CShootLevel::SlotPosition(const SShootSlot& slot, DWORD dwSlot)
{
    const SShootStage* p = CurrentShootStage();
    if (p && p->bGrid && p->pCellPositions && dwSlot < m_dwSlotCount)
        return p->pCellPositions[dwSlot];
    const SGameData* pData = GetGameData();
    const vec3& c = pTargetCentres[slot.byTarget];
    return {c.x + (pData ? pData->m_matScene[12] : 0.0f), c.y + (pData ? pData->m_matScene[13] : 0.0f), 0.0f};
}

// A score change travels as a pop-up: it starts with a life of 1 and reaches the score when
// UpdatePopups has run it down. The list owns it once added; if the list refuses it, it is deleted
// here and the change is lost.
void CShootLevel::AddPopup(INT iChange, FLOAT fLifeSeconds, const vec3& vAt)
{
    SShootPopup* pPopup = new (std::nothrow) SShootPopup{1.0f, fLifeSeconds, vAt, iChange};
    if (pPopup && m_listPopups.AddLast(pPopup) < 0)
        delete pPopup;
}

void CShootLevel::AddScorePopup(SShootSlot* pSlot, DWORD dwSlot)
{
    const SShootClass* pClass = GetTargetClass(pSlot->byTarget);
    if (!pClass)
        return;
    // The slot's state decides between escape and hit points, so callers must set the state first.
    // While the target appears or stays the change is 0, and no pop-up is made.
    const INT iChange = pSlot->iState == SHOOT_VANISHING       ? pClass->iEscapePoints
                        : pSlot->iState == SHOOT_VANISHING_HIT ? pClass->iHitPoints
                                                               : 0;
    if (iChange != 0)
        AddPopup(iChange, pClass->fVanishSeconds, SlotPosition(*pSlot, dwSlot));
}

// Puts the SOLVE bonus beside the hint timer, at the menu bar's edge. Like other points it counts
// once it has faded, so the goal can be reached a little after the click.
void CShootLevel::AddSolveBonusPopup()
{
    const SShootStage* p = CurrentShootStage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!p || !pWorld || p->iSolveBonus == 0)
        return;
    const FLOAT fX = IsHudHidden() || !pWorld->m_pToolbar ? 0.0f : pWorld->m_pToolbar->m_fMenubarWidth;
    const FLOAT fY = pWorld->m_pHint ? pWorld->m_pHint->m_vTimerPos.y - pWorld->m_pHint->m_fTimerHalfWidth : 0.0f;
    AddPopup(p->iSolveBonus, p->fSolveBonusSeconds, {fX, fY, 0.0f});
}

// Success means that the stage was just won or lost, failure that play goes on. UpdatePopups
// depends on this to know when its list may have been freed.
HRESULT CShootLevel::CheckGoal()
{
    const SShootStage* p = CurrentShootStage();
    // Once solved, the goal has been rewarded and the stage cannot be lost any more.
    if (!p || m_bSolved)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    // Tested before the losing score, so a score that meets both wins.
    if (m_iScore >= p->iGoal)
    {
        // Makes later calls return early, so the hint reward is given once.
        m_bSolved = 1;
        PlayButtonSound(WORD(p->nSolvedSound));
        if (pWorld && pWorld->m_pHint)
            pWorld->m_pHint->AddHints(p->wHintReward);
        return RESULT_OK;
    }
    if (m_iScore > p->iLoseScore)
        return RESULT_FAILED;
    // The text is queued before the restart, which changes neither the text nor the flag that
    // turns it off.
    if (!p->bLoseTextOff && p->iLoseText != -1)
        PushPopupText(p->iLoseText);
    Restart(0);
    return RESULT_OK;
}

// Moves each filled slot from appearing to shown to vanishing to empty. One fade value serves all
// three: it rises from 0 to 1 as the target appears, counts the stay down from 1 to 0, and falls
// from 1 again as it vanishes.
void CShootLevel::UpdateSlots(bool bArrows)
{
    // The frame's length in seconds: a time factor of 1 gives a thirtieth.
    const FLOAT s = FLOAT(m_pSharedInfos->m_dTimeFactor) / kFramesPerSecond;
    for (DWORD i = 0; i < m_dwSlotCount; ++i)
    {
        SShootSlot& slot = m_pSlots[i];
        const SShootClass* pClass = slot.byTarget == SHOOT_NO_TARGET ? nullptr : GetTargetClass(slot.byTarget);
        if (!pClass)
            continue;
        switch (slot.iState)
        {
        case SHOOT_APPEARING:
            slot.fFade += FadeStep(s, pClass->fAppearSeconds);
            if (slot.fFade > 1.0f)
            {
                // Exactly 1, because the same value now starts to count the stay.
                slot.fFade = 1.0f;
                slot.iState = SHOOT_SHOWN;
            }
            break;
        case SHOOT_SHOWN:
            slot.fFade -= FadeStep(s, FLOAT(slot.byStaySeconds));
            if (slot.fFade < 0.0f)
            {
                // The stay has used up the value, so it starts again from 1 for fading out.
                slot.fFade = 1.0f;
                slot.iState = SHOOT_VANISHING;
            }
            break;
        // Covers both ways of vanishing, after an escape and after a hit; they differ just in the
        // score.
        default:
            slot.fFade -= FadeStep(s, pClass->fVanishSeconds);
            if (slot.fFade < 0.0f)
            {
                // An escape scores when the fade ends, so the target can still be hit until then.
                // A hit was scored at the click and must not count again here. In the arrow mode
                // the stage is over and escapes are free.
                if (slot.iState == SHOOT_VANISHING && !bArrows)
                    AddScorePopup(&slot, i);
                // Emptied after the pop-up was made, since that still needs the slot's target for
                // its class and place.
                slot.byTarget = SHOOT_NO_TARGET;
            }
            break;
        }
    }
}

// Runs the pop-ups down and adds each change to the score when its life falls below 0, checking
// the goal after each one.
void CShootLevel::UpdatePopups(bool bArrows)
{
    const SShootStage* p = CurrentShootStage();
    const FLOAT s = FLOAT(m_pSharedInfos->m_dTimeFactor) / kFramesPerSecond;
    for (void* pValue = m_listPopups.GetFirst(); pValue;)
    {
        SShootPopup* pPopup = static_cast<SShootPopup*>(pValue);
        pPopup->fLife -= FadeStep(s, pPopup->fLifeSeconds);
        if (pPopup->fLife >= 0.0f)
        {
            pValue = m_listPopups.GetNext();
            continue;
        }
        // A change counts only once its pop-up has faded; a stage it ends (lost, the pop-ups freed) stops here.
        m_iScore = std::min(AddScore(m_iScore, pPopup->iScore), p->iGoal);
        // Needed for a win: CheckGoal then succeeds and this pop-up stays in the list. On the next
        // frame it comes by again, adds 0 and is removed, as a solved stage makes CheckGoal fail.
        pPopup->iScore = 0;
        if (!bArrows && CheckGoal() >= 0)
            return;
        // The value is deleted first, then its node is removed and the next value taken; asking
        // for the next one before the removal would skip an entry.
        delete pPopup;
        pValue = m_listPopups.RemoveCurrent();
    }
}

// The charges advance here and the play in UpdateTransition, so a frame that runs just one of the
// two moves just that part.
INT CShootLevel::Update()
{
    UpdateCharges(m_abButtons);
    return 0;
}

// The play step of a frame. The end of the stage comes first and stops the rest of the frame when
// it takes effect; while a solved stage is held back, targets go on appearing and fading.
INT CShootLevel::UpdateTransition()
{
    const SShootStage* p = CurrentShootStage();
    if (!p || !m_pSlots)
        return 0;
    const bool bArrows = m_iMode == MINIGAME_MODE_ARROWS;
    if (!bArrows)
    {
        if (EndSolvedStage(m_bSolved, p->iNextStage, p->iNextLevel))
            return 0;
        // Spawn sets a new wait itself, so the next round is counted from there.
        m_fSpawnWait -= FLOAT(m_pSharedInfos->m_dTimeFactor);
        if (m_fSpawnWait < 0.0f)
            Spawn();
    }
    // These run in the arrow mode too: targets on screen fade out and pop-ups finish, while no new
    // targets come.
    UpdateSlots(bArrows);
    UpdatePopups(bArrows);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Clicks.

bool CShootLevel::HitsTarget(const SShootSlot& slot, DWORD dwSlot, FLOAT fX, FLOAT fY)
{
    const SShootStage* p = CurrentShootStage();
    const SGameData* pData = GetGameData();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (!p || !pData || !pMath)
        return false;
    // Tests the click in two steps, a circle around the target's place and then its shape, so the
    // ray pick is made just for clicks that come near. The slot must hold a target.
    const DWORD dwObject = pTargets[slot.byTarget].dwObject;
    const FLOAT tx = pData->m_matScene[12], ty = pData->m_matScene[13], tz = pData->m_matScene[14];
    const vec3& c = pTargetCentres[slot.byTarget];
    vec3 vAt = {c.x + tx, c.y + ty, c.z + tz};
    FLOAT fPickX = fX, fPickY = fY;
    if (p->bGrid && p->pCellPositions)
    {
        // The target is drawn with its translation replaced by (cell - centre): the pick looks where it stands.
        vAt = p->pCellPositions[dwSlot];
        // The pick looks for the object at its scene place, so the click is moved by the same
        // distance as the target. With a centre of 100, a cell at 400 and a scene shift of 20, a
        // click at 410 becomes 130, still 10 right of the unmoved target at 120.
        fPickX = fX - (vAt.x - c.x) + tx;
        fPickY = fY - (vAt.y - c.y) + ty;
    }
    const vec3 d = {fX - vAt.x, fY - vAt.y, -vAt.z};
    // The radius also limits a larger shape: a click on the object but outside the circle misses.
    return pMath->Vec3Length(&d) < GetTargetRadius(slot.byTarget) &&
           RayPickObject(dwObject, fPickX, fPickY, nullptr, nullptr) >= 0;
}

HRESULT CShootLevel::OnClick(FLOAT fX, FLOAT fY)
{
    // Stars and arrows come before the test for the arrow mode, because arrows must answer in just
    // that mode.
    if (ClickStar(fX, fY) >= 0 || ClickArrow(fX, fY) >= 0)
        return RESULT_OK;
    SShootStage* p = CurrentShootStage();
    // A solved stage takes no more shots or buttons while its end is held back.
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_bSolved)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    const WORD wButtonSound = WORD(p->nButtonSound);
    switch (pWorld && pWorld->m_pMenus ? pWorld->m_pMenus->PickScreenButton() : SCREEN_BUTTON_NONE)
    {
    // The charges run on, so a restart does not cost the player the SOLVE or SKIP button.
    case MINIGAME_BUTTON_RESTART:
        Restart(0);
        PlayButtonSound(wButtonSound);
        break;
    case MINIGAME_BUTTON_SOLVE:
        // SHOOT's SOLVE charges again after each use.
        m_abButtons[MINIGAME_BUTTON_SOLVE] = 0;
        // The button and the charge must change together: UpdateCharges gives the button back when
        // this charge has run out.
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = 1;
        if (pData)
            pData->m_fSolveCharge = pData->m_fSolveChargeFrames;
        AddSolveBonusPopup();
        PlayButtonSound(wButtonSound);
        break;
    // Solves the stage without going through CheckGoal, so no hint reward is given, and with the
    // flag set a later goal gives none either. EndSolvedStage takes it from here.
    case MINIGAME_BUTTON_SKIP:
        m_bSolved = 1;
        PlayButtonSound(wButtonSound);
        break;
    default:
        break;
    }
    // A click over a screen button is a shot too.
    for (DWORD i = 0; m_pSlots && i < m_dwSlotCount; ++i)
    {
        SShootSlot& slot = m_pSlots[i];
        // A target already hit cannot be hit again while it fades. One that is still appearing, or
        // already escaping, can.
        if (slot.byTarget == SHOOT_NO_TARGET || slot.iState == SHOOT_VANISHING_HIT || !HitsTarget(slot, i, fX, fY))
            continue;
        // While shown, the fade holds the time left to stay, so it is put back to 1 for a full
        // fade-out. In the other states it is the real opacity, and the target fades on from there
        // without a jump.
        if (slot.iState == SHOOT_SHOWN)
            slot.fFade = 1.0f;
        // Set before the pop-up is made, as the state selects the hit points. It also keeps an
        // escaping target from scoring its escape afterwards.
        slot.iState = SHOOT_VANISHING_HIT;
        AddScorePopup(&slot, i);
        const SShootClass* pClass = GetTargetClass(slot.byTarget);
        if (pWorld && pWorld->m_pParticules && pClass)
        {
            const vec3 vAt = {fX, fY, 0.0f};
            pWorld->m_pParticules->ExplodeAround(&vAt, kBurstTexture, pClass->byParticle + kBurstFirstPart, kBurstCurve,
                                                 kBurstLife, kWhite, nullptr);
        }
        if (pClass)
            PlayButtonSound(WORD(pClass->nHitSound));
        // One shot hits one target, the first in slot order when several overlap.
        return RESULT_OK;
    }
    // Reached when no slot was hit, including after a click on a screen button.
    PlayButtonSound(WORD(p->nMissSound));
    return RESULT_FAILED;
}

bool CShootLevel::CanZoom()
{
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing.

void CShootLevel::Render()
{
    // Draws from back to front: backdrop, targets, score counter, pop-ups, then the buttons or the
    // arrow overlay on top.
    const SShootStage* p = CurrentShootStage();
    SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!p || !pData || !m_pSceneMesh || !m_pSlots)
        return;
    // The scene mesh draws through its own copy of the scene matrix: grid slots replace its translation.
    m_pSceneMesh->ResetMatrixPointer();
    m_pSceneMesh->SetMatrix(pData->m_matScene);
    m_pSceneMesh->SetColor(kWhite);
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsBackdropKind);
    // The shapes need both the developer mode and its switch, besides a collision mesh.
    const bool bDebug = pData->m_bDeveloperMode && pData->m_bShowDebugShapes && m_pCollisionMesh;
    for (DWORD i = 0; i < m_dwSlotCount; ++i)
    {
        const SShootSlot& slot = m_pSlots[i];
        if (slot.byTarget == SHOOT_NO_TARGET)
            continue;
        const DWORD dwObject = pTargets[slot.byTarget].dwObject;
        if (p->bGrid && p->pCellPositions)
        {
            const vec3& c = pTargetCentres[slot.byTarget];
            // The translation that carries the target's centre to its cell: a centre of 100 and a
            // cell at 400 give 300. HitsTarget undoes the same shift, so the two must change
            // together.
            const vec3 o = {p->pCellPositions[i].x - c.x, p->pCellPositions[i].y - c.y, p->pCellPositions[i].z - c.z};
            m_pSceneMesh->SetTranslation(&o);
        }
        // A shown target is opaque although its fade runs down, as that is then its stay timer.
        // Otherwise the fade is held between 0 and 1, since a step may carry it outside and the
        // byte below would not hold the result; 0.5 gives 127.
        const FLOAT fAlpha = slot.iState == SHOOT_SHOWN ? 1.0f : std::fmin(std::fmax(slot.fFade, 0.0f), 1.0f);
        m_pSceneMesh->SetColor(kWhite);
        m_pSceneMesh->SetAlpha(BYTE(fAlpha * 255.0f));
        m_pSceneMesh->DrawPart(dwObject);
        if (bDebug)
        {
            const SShootClass* pClass = GetTargetClass(slot.byTarget);
            // Borrows the matrix the target was just drawn with, so the shape follows it into its
            // grid cell.
            m_pCollisionMesh->SetMatrixPointer(m_pSceneMesh->GetMatrix());
            m_pCollisionMesh->SetColor(slot.iState == SHOOT_VANISHING_HIT    ? kDebugHit
                                       : pClass && pClass->iEscapePoints > 0 ? kDebugEscapeGain
                                                                             : kDebugOther);
            m_pCollisionMesh->DrawPart(dwObject);
        }
    }
    // Takes away the tint and fade of the last target before the rest is drawn.
    m_pSceneMesh->SetColor(kWhite);
    DrawScoreCounter(pWorld, pData, m_vCounter, m_iScore, p->iGoal);
    for (void* pValue = m_listPopups.GetFirst(); pValue; pValue = m_listPopups.GetNext())
    {
        const SShootPopup* pPopup = static_cast<const SShootPopup*>(pValue);
        DrawScorePopup(pWorld, pData, pPopup->vPosition, pPopup->iScore, pPopup->fLife);
    }
    RenderButtonsOrOverlay(m_abButtons, SHOOT_BUTTON_COUNT);
}

// ---------------------------------------------------------------------------------------------------------------
// Tutorial pages 24 to 30 and the class pages.

bool CShootLevel::ResetsTutorialOnEntry()
{
    return true;
}

bool CShootLevel::IsTutorialPageSkipped(INT iPage)
{
    // 25 (the hint timer) and 26 (stars: the level places none).
    return iPage == 25 || iPage == 26;
}

// Each class with a description has a page from 30 on, and one closing page follows. With two such
// classes the pages are 30 and 31, and 32 closes.
INT CShootLevel::GetLastClassPage()
{
    const SShootStage* p = CurrentShootStage();
    INT n = 0;
    for (DWORD k = 0; p && k < p->byClassCount; ++k)
        n += p->pClasses[k].iDescriptionText != -1 ? 1 : 0;
    return kFirstClassPage + n;
}

// Finds the class for a page by counting down over the classes that have a description; the others
// do not use up a page. With classes 0 and 2 described, page 31 passes class 0, skips 1 and
// returns class 2.
const SShootClass* CShootLevel::GetPageClass(INT iPage, INT* piClass)
{
    const SShootStage* p = CurrentShootStage();
    INT i = iPage - kFirstClassPage;
    for (DWORD k = 0; p && i >= 0 && k < p->byClassCount; ++k)
        if (p->pClasses[k].iDescriptionText != -1 && i-- == 0)
        {
            *piClass = INT(k);
            return &p->pClasses[k];
        }
    *piClass = -1;
    // The closing page and the pages before 30 end here; callers take null as the sign that there
    // is no class to show.
    return nullptr;
}

// Looks past the skipped pages, so from page 24 the next one is 27. The limit depends on the
// current stage's classes, not on the fixed last page given to the constructor.
bool CShootLevel::HasNextTutorialPage()
{
    const SGameData* pData = GetGameData();
    if (!pData)
        return false;
    INT iPage = pData->m_iTutorialPage + 1;
    while (IsTutorialPageSkipped(iPage))
        ++iPage;
    return iPage <= GetLastClassPage();
}

HRESULT CShootLevel::NextTutorialPage()
{
    SGameData* pData = GetGameData();
    if (!pData || !HasNextTutorialPage())
        return RESULT_FAILED;
    INT iPage = pData->m_iTutorialPage + 1;
    while (IsTutorialPageSkipped(iPage))
        ++iPage;
    // Stored before the text is set, because ShowTutorialText reads the page number from the game
    // data.
    pData->m_iTutorialPage = iPage;
    ShowTutorialText();
    return RESULT_OK;
}

// Fills the popup for the current page: fixed pages with the stage's own numbers, then the class
// pages, then the closing text. Drawing is left to RenderTutorial.
void CShootLevel::ShowTutorialText()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SShootStage* p = CurrentShootStage();
    if (!pData || !pWorld || !p)
        return;
    m_iTutorialClass = -1;
    const INT iPage = pData->m_iTutorialPage;
    const INT iSolveMinutes = ChargeMinutes(pData->m_fSolveChargeFrames);
    switch (iPage)
    {
    case 24:
        ShowRewardPage(iPage, p->wHintReward);
        return;
    case 25:
        ShowTutorialFormat(iPage, p->iSolveBonus, 0);
        return;
    case 28:
        ShowTutorialFormat(iPage, p->iSolveBonus, iSolveMinutes);
        return;
    case 29:
        ShowChargePage(iPage, false);
        return;
    default:
        break;
    }
    // Pages before 30 without a case above take no numbers.
    if (iPage < kFirstClassPage)
    {
        ShowTutorialPlain(iPage);
        return;
    }
    INT iClass = -1;
    const SShootClass* pClass = GetPageClass(iPage, &iClass);
    // Stays -1 on the closing page.
    m_iTutorialClass = iClass;
    CPopupText* pText = pWorld->m_pTutorialText;
    if (!pText)
        return;
    auto Text = [&](INT iIndex)
    { return pWorld->m_pStringsManager ? pWorld->m_pStringsManager->GetString(iIndex) : u"MISSING STRING !!!"; };
    if (pClass)
    {
        // The points are given without their sign, hit points first and escape points second, so
        // the wording has to say whether they are won or lost. The marker stays in the text;
        // DrawClassPage splits the page at it.
        pText->SetTextFormat(pClass->iDescriptionText, Text(pClass->iDescriptionText), Magnitude(pClass->iHitPoints),
                             Magnitude(pClass->iEscapePoints));
    }
    else
    {
        const INT iIndex = INT(pData->m_dwTutorialTextIds[kClosingTextEntry]);
        pText->SetText(iIndex, Text(iIndex));
    }
    pText->LayoutPage(1);
}

// Shows one class: its example target with no regard to the slots, and its description, split at
// the marker when escapes score.
void CShootLevel::DrawClassPage(const SShootClass& shootClass)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (!pWorld || !pData)
        return;
    const FLOAT VW = m_pSharedInfos->m_wVirtualWidth, VH = m_pSharedInfos->m_wVirtualHeight;
    if (m_pSceneMesh && shootClass.byExampleTarget < dwTargetCount)
    {
        // The example target alone, in the upper middle of the screen.
        const vec3& c = pTargetCentres[shootClass.byExampleTarget];
        // The translation that brings the target's centre to the middle of the width and a quarter
        // of the height: on a width of 1000, a centre at 200 is moved by 300 to 500.
        const vec3 vAt = {0.5f * VW - c.x, 0.25f * VH - c.y, -c.z};
        // The mesh goes back to its own copy of the matrix first; RenderTutorial had pointed it at
        // the game's scene matrix, which the translation would otherwise change.
        m_pSceneMesh->ResetMatrixPointer();
        m_pSceneMesh->SetMatrix(pData->m_matScene);
        m_pSceneMesh->SetTranslation(&vAt);
        m_pSceneMesh->SetColor(kWhite);
        m_pSceneMesh->DrawPart(pTargets[shootClass.byExampleTarget].dwObject);
    }
    CPopupText* pText = pWorld->m_pTutorialText;
    if (!pText || !pText->m_szPage || !pWorld->m_pFont)
        return;
    // The text up to the marker; with escape points the rest follows lower down.
    const WCHAR wMarker = TutorialMarker();
    WCHAR szFirst[POPUP_TEXT_UNITS];
    DWORD n = 0;
    const WCHAR* pszRest = nullptr;
    // Copies up to the marker or until the buffer is full but for the closing zero. Without a
    // marker in the copied part there is no rest to draw.
    for (const WCHAR* q = pText->m_szPage; *q && n + 1 < POPUP_TEXT_UNITS; ++q)
    {
        if (*q == wMarker)
        {
            pszRest = q + 1;
            break;
        }
        szFirst[n++] = *q;
    }
    szFirst[n] = 0;
    const bool bEscapes = shootClass.iEscapePoints != 0;
    auto Draw = [&](const WCHAR* pszText, FLOAT fY)
    {
        const vec3 vAt = {0.0f, fY, 0.0f};
        vec3 vOut;
        pWorld->m_pFont->DrawText(&vOut, pszText, &vAt, pData->m_wTextAlign, pWorld->m_dwGameFontColor,
                                  pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight, nullptr, nullptr, 0);
    };
    // On a height of 1000 the first part is at 75 and the rest at 225 when escapes score;
    // otherwise the first part alone is at 150 and the rest is dropped.
    Draw(szFirst, (bEscapes ? 0.075f : 0.15f) * VH);
    if (bEscapes && pszRest)
        Draw(pszRest, 0.225f * VH);
}

// Draws the page that ShowTutorialText prepared, so both must agree on what a page number means.
void CShootLevel::RenderTutorial()
{
    SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SShootStage* p = CurrentShootStage();
    if (!pData || !pWorld || !p)
        return;
    if (m_pSceneMesh)
    {
        m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
        m_pSceneMesh->SetColor(kWhite);
    }
    // Pages 27, 28 and 29 show the screen buttons 14, 15 and 16 with their text. Pages 25 and 26
    // are drawn here as well, though stepping through the tutorial passes them over.
    const INT iPage = pData->m_iTutorialPage;
    if (iPage == 24)
        RenderMarkedTutorialText(p->wHintReward != 0);
    else if (iPage == 25)
    {
        if (CHint* pHint = pWorld->m_pHint)
            pHint->RenderTimer(pHint->m_vTimerPos.y);
        if (pWorld->m_pTutorialText)
            pWorld->m_pTutorialText->RenderText();
    }
    else if (iPage == 26)
        RenderTutorialStar();
    else if (iPage >= 27 && iPage <= 29)
        RenderTutorialButtonPage(DWORD(14 + iPage - 27));
    else if (iPage >= kFirstClassPage)
    {
        INT iClass = -1;
        // Null means the closing page, whose text the popup draws by itself.
        if (const SShootClass* pClass = GetPageClass(iPage, &iClass))
            DrawClassPage(*pClass);
        else if (pWorld->m_pTutorialText)
            pWorld->m_pTutorialText->RenderText();
    }
}
