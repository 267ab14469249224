// datatool level info: the part of a level file that its kind reads (hidden-object stages and objects, JIGSAW,
// SHOOT, SLIDING and MATCH3 stages), one field a line, from the records the kind's reader filled.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/Level.h"
#include "game/scene/SceneElement.h"
#include "game/scene/StageAction.h"
#include "tools/datatool/LevelPrint.h"

namespace
{
// "a b c" of a list of values.
template <typename T> std::string List(const T* pValues, DWORD dwCount)
{
    // The space goes before each value but the first, so there is none at the end. A count of 0
    // gives an empty text without touching pValues. BYTE values come out as numbers, not
    // characters, because std::to_string widens them.
    std::string s;
    for (DWORD i = 0; i < dwCount; ++i)
        s += (i ? " " : "") + std::to_string(pValues[i]);
    return s;
}

std::string Hex(DWORD dwValue)
{
    // The text is always ten characters, so 16 bytes are enough: 255 becomes 0x000000FF.
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%08X", unsigned(dwValue));
    return sz;
}

// A list of object words behind its count: "N w w ..." with each word in hex.
std::string Objects(const DWORD* pdwObjects, DWORD dwCount)
{
    // The count comes first so that an empty list still shows, as "0". The words 1 and 16 give "2
    // 0x00000001 0x00000010".
    std::string s = std::to_string(dwCount);
    for (DWORD i = 0; i < dwCount; ++i)
        s += " " + Hex(pdwObjects[i]);
    return s;
}

// Prints one outcome of a quiz answer; pszWhich is the word that tells the two outcomes apart in
// the output. Without bActions the six action lists are neither read nor printed, only the line
// with the pop-up, the next stage and level, and the sound.
void PrintReaction(unsigned n, unsigned a, const char* pszWhich, const SQuizReaction& r, bool bActions)
{
    Line("stage %u quiz answer %u %s = popup %d, next stage %d, next level %d, sound %u", n, a, pszWhich, r.iPopup,
         r.iNextStage, r.iNextLevel, unsigned(r.wSound));
    if (!bActions)
        return;
    const SQuizActions& x = r.actions;
    Line("stage %u quiz answer %u %s toggle = %s", n, a, pszWhich, Refs(x.pToggle).c_str());
    Line("stage %u quiz answer %u %s show = %s", n, a, pszWhich, Refs(x.pShow).c_str());
    Line("stage %u quiz answer %u %s hide = %s", n, a, pszWhich, Refs(x.pHide).c_str());
    Line("stage %u quiz answer %u %s deactivate = %s", n, a, pszWhich, Refs(x.pDeactivate).c_str());
    Line("stage %u quiz answer %u %s activate = %s", n, a, pszWhich, Refs(x.pActivate).c_str());
    Line("stage %u quiz answer %u %s set stage = %s", n, a, pszWhich, Refs(x.pSetStage).c_str());
}

// Prints stage by stage: the trigger, the mode blocks, one line an object, the quiz and the
// sounds. What belongs to the whole level, such as toolbar records, wobble and masks, follows
// after the last stage.
void PrintHiddenObjects(CHiddenObjectsLevel& l)
{
    // One count, held by the level, bounds four arrays in each stage (pbNoBurst, pbSparkle,
    // pLinked, pDependants) and the toolbar records. The stage has no count of its own for them,
    // so they must all have been filled for this many objects.
    const DWORD dwObjects = l.m_dwObjectCount;
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        // The cast is unchecked. It holds because PrintKindPart comes here only for a level whose
        // type code is that of hidden objects.
        const SHiddenObjectsStage& s = *static_cast<const SHiddenObjectsStage*>(l.GetStage(i));
        const unsigned n = unsigned(i);
        Line("stage %u list length = %u, subset size %u, initial mode %u", n, unsigned(s.dwListLength),
             unsigned(s.dwSubsetSize), unsigned(s.dwInitialMode));
        Line("stage %u trigger action = %s", n, Refs(s.pTriggerAction).c_str());
        Line("stage %u trigger next = stage %d, level %d, mode %u", n, s.iTriggerNextStage, s.iTriggerNextLevel,
             unsigned(s.dwTriggerNextMode));
        Line("stage %u trigger text = %s", n, Text(s.triggerText).c_str());
        Line("stage %u overlay action = %s", n, Refs(s.pOverlayAction).c_str());
        // The blocks are a fixed array, so all MODE_BLOCK_COUNT of them are printed, whichever
        // mode the stage starts in.
        for (DWORD m = 0; m < MODE_BLOCK_COUNT; ++m)
        {
            const SModeBlock& b = s.modes[m];
            const unsigned k = unsigned(m);
            Line("stage %u mode %u = burst %u, sparkle %u, random subset %u, seconds %u, flashlight %u, reserved %u, "
                 "kind-8 objects %u",
                 n, k, unsigned(b.byBurstKind), unsigned(b.bySparkleKind), unsigned(b.bRandomSubset),
                 unsigned(b.dwSeconds), unsigned(b.bFlashlight), unsigned(b.byReserved), unsigned(b.bGhostsAllowed));
            Line("stage %u mode %u next = stage %d, level %d, mode %u", n, k, b.iNextStage, b.iNextLevel,
                 unsigned(b.dwNextMode));
            Line("stage %u mode %u entry text = %s", n, k, Text(b.entryText).c_str());
            Line("stage %u mode %u end text = %s", n, k, Text(b.endText).c_str());
            Line("stage %u mode %u hide tooltips = %s", n, k, Refs(b.pHideTooltips).c_str());
            Line("stage %u mode %u show tooltips = %s", n, k, Refs(b.pShowTooltips).c_str());
            // The separating space depends on the count, so an empty block ends in "0" with
            // nothing after it, while the objects 5 and 7 give "2 5 7".
            Line("stage %u mode %u objects = %u%s%s", n, k, unsigned(b.wObjectCount), b.wObjectCount ? " " : "",
                 List(b.pdwObjects, b.wObjectCount).c_str());
        }
        for (DWORD o = 0; o < dwObjects; ++o)
        {
            const SLinkedObjects& linked = s.pLinked[o];
            const SDependants& dependants = s.pDependants[o];
            // Both lists share a line. Each starts with its own count, so a reader of the output
            // can tell where the linked objects end.
            Line("stage %u object %u = no burst %u, sparkle %u, linked (not counted %u) %s, dependants (tag %u) %s", n,
                 unsigned(o), unsigned(s.pbNoBurst[o]), unsigned(s.pbSparkle[o]), unsigned(linked.bNotCounted),
                 Objects(linked.pdwObjects, linked.wCount).c_str(), unsigned(dependants.wTag),
                 Objects(dependants.pdwObjects, dependants.wCount).c_str());
        }
        Line("stage %u kind-8 objects = sound %u, sparkle %u, burst %u", n, unsigned(s.wGhostSound),
             unsigned(s.byGhostSparkle), unsigned(s.byGhostBurst));
        Line("stage %u quiz = question %d, layout %u", n, s.quiz.iQuestion, unsigned(s.quiz.dwLayout));
        for (DWORD a = 0; a < QUIZ_ANSWERS; ++a)
        {
            const SQuizAnswer& answer = s.quiz.answers[a];
            Line("stage %u quiz answer %u = text %d, own reaction %u", n, unsigned(a), answer.iText,
                 unsigned(answer.bOwnReaction));
            // The two outcomes differ here: the first shows its action lists only if the answer
            // has its own reaction, the second shows them in every case.
            PrintReaction(n, unsigned(a), "first", answer.first, answer.bOwnReaction != 0);
            PrintReaction(n, unsigned(a), "second", answer.second, true);
        }
        // These two arrays run parallel to the mode blocks: the value at position m belongs to
        // mode m.
        Line("stage %u found sounds = %s", n, List(s.wFoundSounds, MODE_BLOCK_COUNT).c_str());
        Line("stage %u group sounds = %s", n, List(s.wGroupSounds, MODE_BLOCK_COUNT).c_str());
    }
    for (DWORD o = 0; o < dwObjects; ++o)
        Line("toolbar record %u = %g x %g", unsigned(o), l.m_pToolbarRecords[o].fImageWidth,
             l.m_pToolbarRecords[o].fImageHeight);
    Line("wobble = enabled %u, done %u", unsigned(l.m_bWobbleEnabled), unsigned(l.m_bWobbleDone));
    Line("mask count = %u", unsigned(l.m_byMaskCount));
    // Only the size of each mask is printed, not its words.
    for (DWORD k = 0; k < l.m_byMaskCount; ++k)
        Line("mask %u = %u words", unsigned(k), unsigned(l.m_pMasks[k].dwWordCount));
}

// The stage fields every mini-game ends with: where it leads, its sounds and its hint reward.
void PrintNext(unsigned n, INT iNextStage, INT iNextLevel, SHORT nMoveSound, SHORT nSolvedSound, WORD wHintReward)
{
    // JIGSAW and SLIDING stages are printed through here. SHOOT and MATCH3 write their own lines
    // for the next stage and the sounds, because theirs carry further fields; a change of wording
    // here has to be repeated there to keep the output alike.
    Line("stage %u next = stage %d, level %d", n, iNextStage, iNextLevel);
    // The sounds are signed and printed with %d, so -1 shows as -1 and not as 65535.
    Line("stage %u sounds = move %d, solved %d; hint reward %u", n, nMoveSound, nSolvedSound, unsigned(wHintReward));
}

// The two texture parts belong to the level and are printed once; everything else is repeated for
// each stage.
void PrintJigsaw(CJigsawLevel& l)
{
    Line("frame texture part = %u, area part %u", unsigned(l.m_dwFrameTexture), unsigned(l.m_dwAreaPart));
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        const SJigsawStage& s = *static_cast<const SJigsawStage*>(l.GetStage(i));
        const unsigned n = unsigned(i);
        Line("stage %u grid = %u x %u", n, unsigned(s.byColumns), unsigned(s.byRows));
        // The masks have different lengths: a grid of 4 columns and 3 rows prints four values here
        // and three on the next line.
        Line("stage %u column mask = %s", n, List(s.pbyColumnMask, s.byColumns).c_str());
        Line("stage %u row mask = %s", n, List(s.pbyRowMask, s.byRows).c_str());
        Line("stage %u empty piece = %d, flags 0x%04X, select colour 0x%08X, shuffle moves %u", n, s.nHolePiece,
             unsigned(s.wFlags), unsigned(s.dwSelectColor), unsigned(s.byShuffleMoves));
        Line("stage %u front texture = %s", n, s.szFrontTexture);
        Line("stage %u back texture = %s", n, s.szBackTexture);
        Line("stage %u show area = %u, reserved %u", n, unsigned(s.bShowArea), unsigned(s.dwReserved));
        PrintNext(n, s.iNextStage, s.iNextLevel, s.nMoveSound, s.nSolvedSound, s.wHintReward);
    }
}

// Targets and the counter belong to the level and come first. The stages then refer to those
// targets by position, so the order of the target lines matters when reading the class list of a
// stage.
void PrintShoot(CShootLevel& l)
{
    Line("target count = %u", unsigned(l.dwTargetCount));
    // pTargets and pTargetCentres are parallel arrays: entry t of both describes the same target,
    // and dwTargetCount bounds both.
    for (DWORD t = 0; t < l.dwTargetCount; ++t)
        Line("target %u = object %u, spawns %u, centre %g %g %g", unsigned(t), unsigned(l.pTargets[t].dwObject),
             unsigned(l.pTargets[t].bSpawns), l.pTargetCentres[t].x, l.pTargetCentres[t].y, l.pTargetCentres[t].z);
    Line("counter = %g %g", l.m_vCounter.x, l.m_vCounter.y);
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        const SShootStage& s = *static_cast<const SShootStage*>(l.GetStage(i));
        const unsigned n = unsigned(i);
        Line("stage %u grid = %u, %u x %u, offset %g", n, unsigned(s.bGrid), unsigned(s.byGridColumns),
             unsigned(s.byGridRows), s.fGridOffsetY);
        Line("stage %u texture = %s", n, s.szTexture);
        Line("stage %u spawn = every %u to %u seconds, %u at once; stay %u to %u seconds; reserved %u", n,
             unsigned(s.bySpawnMinSeconds), unsigned(s.bySpawnMaxSeconds), unsigned(s.bySpawnCount),
             unsigned(s.byStayMinSeconds), unsigned(s.byStayMaxSeconds), unsigned(s.dwReserved1));
        Line("stage %u next = stage %d, level %d, reserved %u", n, s.iNextStage, s.iNextLevel, unsigned(s.dwReserved2));
        Line("stage %u score = goal %d, SOLVE bonus %d in %g seconds, lost %d", n, s.iGoal, s.iSolveBonus,
             s.fSolveBonusSeconds, s.iLoseScore);
        Line("stage %u sounds = button %d, miss %d, solved %d", n, s.nButtonSound, s.nMissSound, s.nSolvedSound);
        Line("stage %u class count = %u", n, unsigned(s.byClassCount));
        // The classes belong to the stage, with their own count, unlike the targets. Each one
        // takes two lines, the second for its description.
        for (DWORD c = 0; c < s.byClassCount; ++c)
        {
            const SShootClass& k = s.pClasses[c];
            Line("stage %u class %u = escape %d, hit %d, particle %u, hit sound %d, appear %g s, vanish %g s", n,
                 unsigned(c), k.iEscapePoints, k.iHitPoints, unsigned(k.byParticle), k.nHitSound, k.fAppearSeconds,
                 k.fVanishSeconds);
            Line("stage %u class %u description = text %d, flag %u, extra %u, flag %u, example target %u", n,
                 unsigned(c), k.iDescriptionText, unsigned(k.byDescriptionFlag), unsigned(k.dwDescriptionExtra),
                 unsigned(k.byDescriptionFlag2), unsigned(k.byExampleTarget));
        }
        // The length is the level's target count, not the stage's class count: the first value
        // belongs to target 0, the second to target 1, and so on.
        Line("stage %u target classes = %s", n, List(s.pbyTargetClass, l.dwTargetCount).c_str());
        Line("stage %u losing text = %d, flag %u, extra %u, off %u; hint reward %u", n, s.iLoseText,
             unsigned(s.byLoseTextFlag), unsigned(s.dwLoseTextExtra), unsigned(s.bLoseTextOff),
             unsigned(s.wHintReward));
    }
}

// Prints one line for each board row, with the cells separated by "; ". The same code serves the
// start and the SOLVE layout, told apart by pszName; pCells must hold wBoardRows * wBoardColumns
// cells.
void PrintLayout(unsigned n, const char* pszName, const SSlidingStage& s, const SSlidingCell* pCells)
{
    for (DWORD r = 0; r < s.wBoardRows; ++r)
    {
        std::string row;
        for (DWORD c = 0; c < s.wBoardColumns; ++c)
        {
            // The cells lie row after row: on a board 5 columns wide, column 3 of row 2 is cell 3
            // + 2 * 5 = 13. The column and row printed are those stored in the cell, which need
            // not be the place it is stored at.
            const SSlidingCell& cell = pCells[c + r * s.wBoardColumns];
            // Enough for the widest values: with every number at its full 32-bit length a cell
            // takes 95 characters and the terminator. The row itself grows in a std::string, as
            // the number of columns has no limit here.
            char sz[96];
            std::snprintf(sz, sizeof(sz), "%s%d,%d piece %d shape %u block %d flags 0x%04X", c ? "; " : "",
                          int(cell.nColumn), int(cell.nRow), int(cell.nPiece), unsigned(cell.wShape), int(cell.nBlock),
                          unsigned(cell.wFlags));
            row += sz;
        }
        Line("stage %u %s row %u = %s", n, pszName, unsigned(r), row.c_str());
    }
}

// A stage has two sizes that must not be mixed up: the picture's, which bounds the piece mask, and
// the board's, which bounds both layouts.
void PrintSliding(CSlidingLevel& l)
{
    Line("frame texture part = %u, area part %u", unsigned(l.m_dwFrameTexture), unsigned(l.m_dwAreaPart));
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        const SSlidingStage& s = *static_cast<const SSlidingStage*>(l.GetStage(i));
        const unsigned n = unsigned(i);
        Line("stage %u picture = %u x %u", n, unsigned(s.wPictureColumns), unsigned(s.wPictureRows));
        // One value for each picture cell, so a 3 x 2 picture prints six. The cast makes the
        // product unsigned; two large WORDs would otherwise be multiplied as int and could
        // overflow.
        Line("stage %u piece mask = %s", n, List(s.pwPieceMask, DWORD(s.wPictureColumns) * s.wPictureRows).c_str());
        Line("stage %u shape count = %u", n, unsigned(s.wShapeCount));
        for (DWORD k = 0; k < s.wShapeCount; ++k)
        {
            const SSlidingShape& shape = s.pShapes[k];
            std::string cells;
            // Each offset brings its own leading space, so a shape without cells ends in "cells 0"
            // and one of two cells reads like "cells 2 0,0 1,0".
            for (DWORD e = 0; e < shape.wCount; ++e)
                cells += " " + std::to_string(shape.pOffsets[e].nColumn) + "," + std::to_string(shape.pOffsets[e].nRow);
            Line("stage %u shape %u = moves 0x%02X, cells %u%s", n, unsigned(k), unsigned(shape.byMoveFlags),
                 unsigned(shape.wCount), cells.c_str());
        }
        Line("stage %u board = %u x %u", n, unsigned(s.wBoardColumns), unsigned(s.wBoardRows));
        PrintLayout(n, "start", s, s.pStartLayout);
        Line("stage %u exit = %u", n, unsigned(s.dwExitDirection));
        // Both layouts are read with the same board size; only the cells and the exit differ.
        PrintLayout(n, "SOLVE", s, s.pSolveLayout);
        Line("stage %u SOLVE exit = %u", n, unsigned(s.dwSolveExitDirection));
        Line("stage %u texture = %s", n, s.szTexture);
        Line("stage %u reserved = %u", n, unsigned(s.dwReserved));
        PrintNext(n, s.iNextStage, s.iNextLevel, s.nMoveSound, s.nSolvedSound, s.wHintReward);
    }
}

// The texture parts and the counter come once for the level. The stage lines need no inner loop,
// since no list is printed from a MATCH3 stage, only single values and the texture name.
void PrintMatch3(CMatch3Level& l)
{
    Line("frame texture part = %u, area part %u", unsigned(l.m_dwFrameTexture), unsigned(l.m_dwAreaPart));
    Line("counter = %g %g", l.m_vCounter.x, l.m_vCounter.y);
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        const SMatch3Stage& s = *static_cast<const SMatch3Stage*>(l.GetStage(i));
        const unsigned n = unsigned(i);
        Line("stage %u gem sheet = %u x %u, kinds %u from %u", n, unsigned(s.byAtlasColumns), unsigned(s.byAtlasRows),
             unsigned(s.byKindCount), unsigned(s.byFirstKind));
        Line("stage %u board = %u x %u, flags 0x%02X, select colour 0x%08X", n, unsigned(s.byColumns),
             unsigned(s.byRows), unsigned(s.byFlags), unsigned(s.dwSelectColor));
        Line("stage %u texture = %s", n, s.szTexture);
        Line("stage %u show area = %u, sparkle particle %u every %g frames, reserved %u", n, unsigned(s.bShowArea),
             unsigned(s.bySparkleParticle), s.fIdleFrames, unsigned(s.dwReserved1));
        Line("stage %u next = stage %d, level %d, reserved %u", n, s.iNextStage, s.iNextLevel, unsigned(s.dwReserved2));
        // The points for a gem are unsigned but the goal is signed, hence %u beside %d; a negative
        // goal shows with its sign.
        Line("stage %u score = %u a gem, goal %d, page value %u, pop-ups %g seconds", n, unsigned(s.dwPointsPerGem),
             s.iGoal, unsigned(s.dwPage39Value), s.fPopupSeconds);
        Line("stage %u sounds = button %d, solved %d, match %d; hint reward %u", n, s.nButtonSound, s.nSolvedSound,
             s.nMatchSound, unsigned(s.wHintReward));
    }
}
} // namespace

// The type code alone decides which class the level is cast to, and nothing checks the cast, so
// m_dwType has to match the object's real class. A type without a case prints nothing and is not
// an error.
void PrintKindPart(CLevel& level)
{
    switch (level.m_dwType)
    {
    case ELEMENT_TYPE_HIDDEN_OBJECTS:
        PrintHiddenObjects(static_cast<CHiddenObjectsLevel&>(level));
        break;
    case ELEMENT_TYPE_JIGSAW:
        PrintJigsaw(static_cast<CJigsawLevel&>(level));
        break;
    case ELEMENT_TYPE_SHOOT:
        PrintShoot(static_cast<CShootLevel&>(level));
        break;
    case ELEMENT_TYPE_SLIDING:
        PrintSliding(static_cast<CSlidingLevel&>(level));
        break;
    case ELEMENT_TYPE_MATCH3:
        PrintMatch3(static_cast<CMatch3Level&>(level));
        break;
    default:
        break;
    }
}

namespace
{
// One row ties a type code to the word typed as an option and to the name shown in output. The two
// lookups below search the same table, so the option and the name cannot drift apart.
struct SLevelKind
{
    DWORD dwType;
    const char* pszOption;
    const char* pszName;
};
// A new kind needs a row here and also a case in PrintKindPart; with the row alone it would have a
// name but print no part of its own.
const SLevelKind kLevelKinds[] = {
    {ELEMENT_TYPE_HIDDEN_OBJECTS, "hidden", "hidden objects"},
    {ELEMENT_TYPE_JIGSAW, "jigsaw", "JIGSAW"},
    {ELEMENT_TYPE_SHOOT, "shoot", "SHOOT"},
    {ELEMENT_TYPE_SLIDING, "sliding", "SLIDING"},
    {ELEMENT_TYPE_MATCH3, "match3", "MATCH3"},
};
} // namespace

// Returns null for a code that is not in the table, so the caller has to test before printing. The
// text is a literal and must not be freed.
const char* LevelKindName(DWORD dwTypeCode)
{
    for (const SLevelKind& k : kLevelKinds)
        if (k.dwType == dwTypeCode)
            return k.pszName;
    return nullptr;
}

// The whole word must match, in lower case: "jigsaw" is found, "JIGSAW" is not. The result 0
// stands for no match, so no kind in the table may have the type code 0.
DWORD LevelKindOfOption(const std::string& strName)
{
    for (const SLevelKind& k : kLevelKinds)
        if (strName == k.pszOption)
            return k.dwType;
    return 0;
}
