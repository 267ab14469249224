// The MATCH3 level and its board: lines found, the collapse, moves left, the shift test, the bounce, dealing,
// swaps and shifts, scoring, the level-file part and the progress record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/ScreenState.h"
#include "game/levels/ObjectKinds.h"
#include "game/levels/Match3Level.h"
#include "game/levels/MiniGameBoard.h"
#include "game/levels/MiniGameDoubles.h"
#include "game/scene/SceneFixture.h"
#include "support/BufferStream.h"

using namespace minigames;

namespace
{
// Cells of 100 x 80 with the board's top-left corner at (110, 70) on screen (origin 100, 50 plus the scene's
// translation 10, 20).
constexpr FLOAT kW = 100.0f, kH = 80.0f, kLeft = 110.0f, kTop = 70.0f;

// Each test runs on one level with a single stage. Stage fills in the stage's rules and Board its
// cells. The test then drives the level through Click, Frames, the pointer calls or a direct
// method call, and reads the result back through Rows, Movable, PopupPoints and the recording
// doubles of the base fixture. Tests that draw or read files make further levels of their own and
// leave m_level aside.
class Match3Test : public ::testing::Test, public CMiniGameFixture<CMatch3Level>
{
protected:
    // Cell size, origin and counter are set by hand because m_level never builds gems here; in the
    // drawing test the cell size and origin come from the board area in the file. The random
    // generator gets a fixed seed, so dealt and refilled kinds do not change from run to run.
    Match3Test()
    {
        MakeStages(1);
        m_level.m_fCellWidth = kW;
        m_level.m_fCellHeight = kH;
        m_level.m_fOriginX = 100.0f;
        m_level.m_fOriginY = 50.0f;
        m_level.m_vCounter = {500.0f, 600.0f, 0.0f};
        // The height lifts a pop-up above the counter: with the counter at y 600, the scoring test
        // expects the pop-up at 600 - 20 = 580.
        m_world.Data()->m_fTimerFontHeight = 20.0f;
        InitRandom(m_world.Infos(), 7);
    }

    // Puts the single stage back to known rules and returns it, so that a test can change the
    // fields it cares about. It leaves the columns and rows alone: Board or the test sets those.
    // The default six kinds fit the eight pictures of the 4 x 2 sheet.
    SMatch3Stage* Stage(BYTE byFlags = MATCH3_SWAP, BYTE byKinds = 6, BYTE byFirst = 0)
    {
        SMatch3Stage* p = static_cast<SMatch3Stage*>(m_level.GetStage(0));
        p->byAtlasColumns = 4;
        p->byAtlasRows = 2;
        p->byKindCount = byKinds;
        p->byFirstKind = byFirst;
        p->byFlags = byFlags;
        p->dwPointsPerGem = 10;
        // A line of three is worth 30, so a goal of 1000 stays out of reach unless a test lowers
        // it or raises the score.
        p->iGoal = 1000;
        p->fPopupSeconds = 1.0f;
        // The sparkle test counts on this: five idle frames show nothing and the sixth shows a
        // sparkle.
        p->fIdleFrames = 5.0f;
        p->iNextStage = p->iNextLevel = -1;
        p->nButtonSound = p->nSolvedSound = p->nMatchSound = -1;
        return p;
    }

    // One string per row: A-F resting kinds 0-5, a-f falling, 1-6 matched.
    void Board(const std::vector<std::string>& rows) { SetBoard(&m_level, rows); }
    // Static and given the level, so that it also serves the levels the drawing tests make. The
    // width comes from the first row, so there must be at least one row and all rows must be
    // equally long; a longer one would write into the next row or past the array.
    static void SetBoard(CMatch3Level* pLevel, const std::vector<std::string>& rows)
    {
        SMatch3Stage* p = static_cast<SMatch3Stage*>(pLevel->GetStage(0));
        p->byRows = BYTE(rows.size());
        p->byColumns = BYTE(rows[0].size());
        // The cell array is plain C memory: the old one goes back through free, which accepts null
        // on the first call, and the new one comes from calloc. Pointers into the old cells are
        // dead after this.
        std::free(pLevel->m_pCells);
        pLevel->m_dwCellCount = DWORD(rows.size() * rows[0].size());
        pLevel->m_pCells = static_cast<SMatch3Cell*>(std::calloc(pLevel->m_dwCellCount, sizeof(SMatch3Cell)));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
            {
                // Cells lie row by row: column 2 of row 1 on a board three wide is cell 2 + 1 * 3
                // = 5. Selections, movable marks and progress records use the same index.
                SMatch3Cell& cell = pLevel->m_pCells[c + r * rows[0].size()];
                // A falling gem starts one cell height above its place. Whatever is not a letter
                // from A to F in either case is taken as a matched digit, where '1' is kind 0 and
                // '6' is kind 5.
                const char ch = rows[r][c];
                if (ch >= 'A' && ch <= 'F')
                    cell = {0.0f, SHORT(ch - 'A'), MATCH3_RESTING, 0};
                else if (ch >= 'a' && ch <= 'f')
                    cell = {kH, SHORT(ch - 'a'), MATCH3_FALLING, 0};
                else
                    cell = {0.0f, SHORT(ch - '1'), MATCH3_MATCHED, 0};
            }
    }
    // The board in the same notation.
    std::vector<std::string> Rows()
    {
        // The inverse of SetBoard for kind and state only. The fall distance and the movable mark
        // do not show, so tests that care about them read the cells themselves.
        const SMatch3Stage* p = static_cast<SMatch3Stage*>(m_level.GetStage(0));
        std::vector<std::string> rows(p->byRows, std::string(p->byColumns, ' '));
        for (int r = 0; r < p->byRows; ++r)
            for (int c = 0; c < p->byColumns; ++c)
            {
                const SMatch3Cell& cell = m_level.m_pCells[c + r * p->byColumns];
                // The state picks the first character and the kind is added to it: kind 2 gives
                // 'C' at rest, 'c' falling and '3' matched.
                const char base = cell.iState == MATCH3_RESTING ? 'A' : cell.iState == MATCH3_FALLING ? 'a' : '1';
                rows[size_t(r)][size_t(c)] = char(base + cell.nKind);
            }
        return rows;
    }
    // One character per cell in index order, without breaks between rows: on a board three wide,
    // "1" at position 5 is column 2 of row 1.
    std::string Movable()
    {
        std::string s;
        for (DWORD i = 0; i < m_level.m_dwCellCount; ++i)
            s += m_level.m_pCells[i].bMovable ? '1' : '.';
        return s;
    }
    // A swap stage of the kinds whose goal of 30 a line of three reaches; once solved it asks for level 2.
    void StageWithAnEnd(BYTE byKinds)
    {
        // Three gems at 10 points make 30, so the first line is enough. The pop-up lives only half
        // a second, which lets its points count while the cascade is still running. The requested
        // level starts at -1, the value the waiting loops take for "nothing asked yet".
        SMatch3Stage* p = Stage(MATCH3_SWAP, byKinds);
        p->iGoal = 30;
        p->fPopupSeconds = 0.5f;
        p->iNextLevel = 2;
        m_world.m_iRequestedLevel = -1;
    }
    // A dealt board (its tools shown) laid out as "AAB", "CDA", "DCB", and the swap of the two right-hand gems of
    // the first two rows clicked: it makes the top row a line of A.
    void StartLineSwap()
    {
        // The deal comes first because it shows the stage's tools, but it also fills the cells
        // with random falling gems, so the wanted layout has to be written after it.
        m_level.DealBoard(0);
        Board({"AAB", "CDA", "DCB"});
        // DealBoard leaves the fall animation running; without this the hand-made resting board
        // would be treated as still falling when the clicks arrive.
        m_level.m_iAnimation = MATCH3_ANIM_NONE;
        // The first click selects the A at column 2, row 1; the second, on the B above it, asks
        // for the swap.
        Click(2, 1);
        Click(2, 0);
    }
    // Centre of a column in screen coordinates: column 2 gives 110 + 200 + 50 = 360. CellY does
    // the same for rows: row 1 gives 70 + 80 + 40 = 190.
    static FLOAT CellX(int c) { return kLeft + kW * c + kW / 2; }
    static FLOAT CellY(int r) { return kTop + kH * r + kH / 2; }
    // The menu double answers the next hit test with iButton. With the default no button is hit
    // and the click reaches the board cell; with a button given, the position does not matter.
    void Click(int c, int r, INT iButton = SCREEN_BUTTON_NONE)
    {
        m_pMenus->m_iNext = iButton;
        m_level.OnClick(CellX(c), CellY(r));
    }
    // One frame is one UpdateTransition followed by one Update. Tests with exact frame counts rely
    // on both running once per round and in this order; tests that only want pop-ups to age call
    // UpdateTransition alone.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_level.UpdateTransition();
            m_level.Update();
        }
    }
    // A level file of one stage with a sheet of 4 x 2 pictures, six kinds and a board of that size over the area of
    // scene part 1.
    static SMatch3LevelFile OneStageFile(BYTE byColumns, BYTE byRows)
    {
        // Area part 1 is the second rectangle the drawing tests pass, so the board covers that one
        // and not the full 1024 x 768 scene. Fields not set here keep the defaults of the file
        // structures.
        SMatch3LevelFile file;
        file.dwAreaPart = 1;
        file.stages.resize(1);
        SMatch3StageFile& stage = file.stages[0];
        stage.byAtlasColumns = 4;
        stage.byAtlasRows = 2;
        stage.byColumns = byColumns;
        stage.byRows = byRows;
        stage.byKindCount = 6;
        return file;
    }
    // Points of the pop-ups still waiting, in list order. GetNext takes no position, so the list
    // keeps the place itself: do not call this in the middle of another walk over the same list.
    std::vector<INT> PopupPoints()
    {
        std::vector<INT> v;
        for (void* p = m_level.m_listPopups.GetFirst(); p; p = m_level.m_listPopups.GetNext())
            v.push_back(static_cast<SMatch3Popup*>(p)->iPoints);
        return v;
    }
};
} // namespace

// FindMatches changes the board in place: it turns the gems of each run to matched and returns how
// many it newly marked. That number is what scores, so gems marked earlier must not be counted a
// second time.
TEST_F(Match3Test, FindMatchesMarksRunsOfThreeAlongRowsAndColumns)
{
    Stage();
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> board, marked;
        // Gems newly marked, not the sum of the run lengths: a row and a column of three that
        // share a corner give 3 + 3 - 1 = 5.
        INT iNew;
    };
    // In "AaAA" the falling gem is passed over, neither marked nor breaking the run, so the three
    // resting ones still make a line. In "11A" the two marked gems lengthen the run to three, yet
    // only the last A is new.
    const SCase cases[] = {
        {"no run", {"ABA", "BAB", "ABA"}, {"ABA", "BAB", "ABA"}, 0},
        {"a row", {"AAA", "BCB", "CBC"}, {"111", "BCB", "CBC"}, 3},
        {"a row of four", {"BBBB", "ACAC"}, {"2222", "ACAC"}, 4},
        {"a column", {"ABC", "ACB", "ABC"}, {"1BC", "1CB", "1BC"}, 3},
        {"a row and a column sharing a gem count it once", {"AAA", "ABC", "ACB"}, {"111", "1BC", "1CB"}, 5},
        {"a falling gem does not end the run", {"AaAA", "BCBC"}, {"1a11", "BCBC"}, 3},
        {"gems marked before join the run but are not new", {"11A", "BCB"}, {"111", "BCB"}, 1},
        {"two of a kind are no run", {"AAB", "BBA"}, {"AAB", "BBA"}, 0},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Board(test.board);
        const INT iNew = m_level.FindMatches();
        EXPECT_EQ(test.iNew, iNew);
        EXPECT_EQ(test.marked, Rows());
    }
}

// FindMatches does not touch the score. It adds a pop-up of 3 * 10 = 30 points, and
// UpdateTransition adds those points once the pop-up's life is over.
TEST_F(Match3Test, NewLinesScoreAPopupThatCountsOnlyOnceItHasFaded)
{
    SMatch3Stage* p = Stage();
    // Two lines are worth 60, so a goal of 50 shows that the score is held at the goal and does
    // not run past it.
    p->iGoal = 50;
    p->wHintReward = 3;
    Board({"AAA", "BCB", "CBC"});
    m_level.m_iAnimation = MATCH3_ANIM_SHRINK;
    ASSERT_EQ(3, m_level.FindMatches());
    ASSERT_EQ(std::vector<INT>{30}, PopupPoints());
    EXPECT_EQ(0, m_level.m_iScore);
    const SMatch3Popup* pPopup = static_cast<SMatch3Popup*>(m_level.m_listPopups.GetFirst());
    EXPECT_FLOAT_EQ(500.0f, pPopup->vPosition.x);
    EXPECT_FLOAT_EQ(580.0f, pPopup->vPosition.y);

    // A second pass reaches the goal: the score stops at it, the reward comes once, also while the next level is
    // on its way (asked for once the board is at rest) and a later line scores.
    p->iNextLevel = 2;
    // The first pop-up has not been aged yet, so its 30 points and the 30 of this line are both
    // counted in the loop below.
    Board({"BBB", "ACA", "CAC"});
    m_level.FindMatches();
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    // Forty steps are enough for pop-ups of one second to run out.
    for (int i = 0; i < 40; ++i)
        m_level.UpdateTransition();
    EXPECT_EQ(50, m_level.m_iScore);
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(2, m_world.m_iRequestedLevel);
    m_level.FindMatches();
    for (int i = 0; i < 40; ++i)
        m_level.UpdateTransition();
    // A single entry: the reward was given when the stage became solved and not again in the steps
    // after it.
    EXPECT_EQ(std::vector<WORD>{3}, m_pHint->m_vAdded);
    EXPECT_TRUE(PopupPoints().empty());
}

// Collapse works column by column: matched gems vanish, the resting ones above move down into the
// gaps and new gems fill the top. A moved gem is stored in its final cell at once, and fFall keeps
// how far above that cell it is still to be drawn.
TEST_F(Match3Test, CollapseDropsRestingGemsAndRefillsEachColumnFromAbove)
{
    // Three kinds, so a refill may only be kind 0, 1 or 2; the checks at the end use that range.
    Stage(MATCH3_SWAP, 3);
    Board({"AB", "1C", "B2", "3A"});
    m_level.Collapse();
    const SMatch3Cell* c = m_level.m_pCells;
    // Column 0: B drops from row 2 to row 3, A from row 0 to row 2.
    EXPECT_EQ(1, c[0 + 3 * 2].nKind);
    EXPECT_EQ(MATCH3_FALLING, c[0 + 3 * 2].iState);
    EXPECT_FLOAT_EQ(1 * kH, c[0 + 3 * 2].fFall);
    EXPECT_EQ(0, c[0 + 2 * 2].nKind);
    EXPECT_FLOAT_EQ(2 * kH, c[0 + 2 * 2].fFall);
    // Column 1: A at the bottom stays resting; C drops one row, B one row.
    EXPECT_EQ(MATCH3_RESTING, c[1 + 3 * 2].iState);
    EXPECT_EQ(2, c[1 + 2 * 2].nKind);
    EXPECT_FLOAT_EQ(1 * kH, c[1 + 2 * 2].fFall);
    EXPECT_EQ(1, c[1 + 1 * 2].nKind);
    EXPECT_FLOAT_EQ(1 * kH, c[1 + 1 * 2].fFall);
    // New gems fill the top of each column, falling from above the board by their count.
    struct SNew
    {
        int c, r;
        FLOAT fFall;
    };
    // Every new gem of a column gets the same distance, the number of gems the column lost: column
    // 0 lost two, so both new ones start 160 above their cells and come down as a block; column 1
    // lost one and its new gem starts 80 above.
    for (const SNew& n : {SNew{0, 1, 2 * kH}, SNew{0, 0, 2 * kH}, SNew{1, 0, 1 * kH}})
    {
        const SMatch3Cell& cell = c[n.c + n.r * 2];
        EXPECT_EQ(MATCH3_FALLING, cell.iState) << n.c << "," << n.r;
        EXPECT_FLOAT_EQ(n.fFall, cell.fFall) << n.c << "," << n.r;
        // The kinds are random, so only their range can be checked.
        EXPECT_GE(cell.nKind, 0);
        EXPECT_LT(cell.nKind, 3);
    }
}

// CountMoves both sets bMovable on the cells and returns the number set. Only the gem that would
// complete the line is marked, not the one it changes places with.
TEST_F(Match3Test, CountMovesMarksTheGemsThatCanMakeALine)
{
    struct SCase
    {
        const char* pszName;
        BYTE byFlags;
        std::vector<std::string> board;
        std::string movable;
    };
    // In the second case the A at (2, 1) going up makes the top row AAA, so cell 5 is marked. In
    // the third the A at (1, 2) going left completes column 0, cell 7. In the fifth the A at (3,
    // 0) completes the bottom row once column 3 has gone round far enough to put it there: BAAD
    // becomes BAAA. In the last, DEEDD shifted left by one reads EEDDD.
    const SCase cases[] = {
        {"no move", MATCH3_SWAP, {"ABC", "BCA", "CAB"}, "........."},
        {"a swap into a row", MATCH3_SWAP, {"AAB", "CDA", "DCB"}, ".....1..."},
        {"a swap into a column", MATCH3_SWAP, {"ACD", "ADC", "CAB"}, ".......1."},
        {"a shift of one cell tests neighbours only",
         MATCH3_SHIFT | MATCH3_SHIFT_ONE,
         {"AAB", "CDA", "DCB"},
         ".....1..."},
        // Along a row a gem reaches any place: A at (3, 0) can stand above the two A of column 2.
        {"an unlimited shift along a row", MATCH3_SHIFT, {"CCBA", "CBDC", "BAAD"}, "...1........"},
        // The first D of row 0 goes round to the end, beside the last two.
        {"an unlimited shift across the row's wrap", MATCH3_SHIFT, {"DEEDD", "CAEBE", "CBCCB"}, "1.............."},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Stage(test.byFlags);
        Board(test.board);
        const INT n = m_level.CountMoves();
        EXPECT_EQ(test.movable, Movable());
        // The expected count is taken from the marks, so the return value and the marks can't
        // drift apart.
        EXPECT_EQ(INT(std::count(test.movable.begin(), test.movable.end(), '1')), n);
    }
}

// ShiftMakesLine answers for a shift that has not happened. It must leave the cells as they are:
// the cases run one after another on the same board without laying it out again.
TEST_F(Match3Test, ShiftTestSeesTheLineAsItWouldStandAfterTheShift)
{
    Stage(MATCH3_SHIFT);
    // Row 1 shifted left by one puts its A in column 2, between the A above and below.
    Board({"BCAD", "DBCA", "CDAB"});
    struct SCase
    {
        const char* pszName;
        // One of iColumn and iRow is -1 and the other names the line that moves. A positive shift
        // goes left along a row or up along a column, a negative one right or down.
        INT iColumn, iRow, iShift;
        bool bLine;
    };
    // Row 1 "DBCA" left by one reads "BCAD", and column 2 is then A, A, A. A shift of five on four
    // columns is the same as one, since 5 mod 4 = 1.
    const SCase cases[] = {
        {"row left by one: A lands between two A across", -1, 1, 1, true},
        {"row right by one", -1, 1, -1, false},
        {"row left by two", -1, 1, 2, false},
        {"column 0 up by one", 0, -1, 1, false},
        {"row left by five wraps like one", -1, 1, 5, true},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(test.bLine, m_level.ShiftMakesLine(test.iColumn, test.iRow, test.iShift, 2)) << test.pszName;

    // Along the shifted line the walk follows positions on the board and reads column (i + shift) mod columns:
    // "AACA" left by two reads "CAAA", right by one "AAAC", left by one "ACAA".
    Board({"AACA", "DBDB", "BDBD"});
    // Here the line lies along the shifted row itself, so all its gems come from moved positions;
    // the cases above tested a line that crosses the shifted row.
    EXPECT_TRUE(m_level.ShiftMakesLine(-1, 0, 2, 2));
    EXPECT_TRUE(m_level.ShiftMakesLine(-1, 0, -1, 2));
    EXPECT_FALSE(m_level.ShiftMakesLine(-1, 0, 1, 2));
    // Column 0 "ACAA" up by one reads "CAAA", down by one "AACA".
    Board({"AB", "CA", "AD", "AC"});
    EXPECT_TRUE(m_level.ShiftMakesLine(0, -1, 1, 2));
    EXPECT_FALSE(m_level.ShiftMakesLine(0, -1, -1, 2));
}

// Bounce turns the progress of a fall, 0 to 1, into the share of the distance covered. Progress
// outside that range is clamped: anything below 0 gives 0 and anything above 1 gives 1.
TEST_F(Match3Test, TheBounceCurveRunsFromNothingToWholeWithoutJumps)
{
    struct SCase
    {
        FLOAT fD, fB;
    };
    // The curve first reaches 1 at 1 / 2.75 and then dips three times, each dip a quarter as deep
    // as the one before: 0.25, 0.0625 and 0.015625. The cases take the lowest point of each dip
    // and the first two points where the curve touches 1 between them.
    const SCase cases[] = {
        {-0.5f, 0.0f},
        {0.0f, 0.0f},
        {1.0f / 2.75f, 1.0f},
        {1.5f / 2.75f, 0.75f},
        {2.0f / 2.75f, 1.0f},
        {2.25f / 2.75f, 0.9375f},
        {2.625f / 2.75f, 0.984375f},
        {1.0f, 1.0f},
        {1.7f, 1.0f},
    };
    for (const SCase& test : cases)
        EXPECT_NEAR(test.fB, CMatch3Level::Bounce(test.fD), 1e-5f) << test.fD;
    // Each segment meets the next.
    for (FLOAT fEdge : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f, 1.0f})
        EXPECT_NEAR(CMatch3Level::Bounce(fEdge - 1e-4f), CMatch3Level::Bounce(fEdge + 1e-4f), 1e-2f) << fEdge;
}

TEST_F(Match3Test, ADealtBoardFallsInWithoutRowsOfThreeAndKeepsTheScoreUnlessReset)
{
    // With only three kinds a careless deal would soon put three alike in a row, which makes the
    // rule easy to see broken.
    SMatch3Stage* p = Stage(MATCH3_SWAP, 3);
    p->byColumns = 8;
    p->byRows = 7;
    m_level.m_iScore = 40;
    // Deals are random, so one good board proves little; twenty are checked.
    for (int deal = 0; deal < 20; ++deal)
    {
        m_level.DealBoard(0);
        // 8 columns by 7 rows. This is an ASSERT because the loops below index the cells by that
        // size.
        ASSERT_EQ(56u, m_level.m_dwCellCount);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 8; ++c)
            {
                const SMatch3Cell& cell = m_level.m_pCells[c + r * 8];
                EXPECT_EQ(MATCH3_FALLING, cell.iState);
                // The distance shrinks from top to bottom: row 0 falls 7.5 cells, 600, and row 6
                // falls 1.5 cells, 120.
                EXPECT_FLOAT_EQ((7 - r + 0.5f) * kH, cell.fFall);
                ASSERT_LT(cell.nKind, 3);
                // Looking at the two cells to the left covers each run once and stays inside the
                // row from column 2 on. Only rows are tested here; three alike in a column are not
                // ruled out by this test.
                if (c >= 2)
                {
                    EXPECT_FALSE(cell.nKind == m_level.m_pCells[c - 1 + r * 8].nKind &&
                                 cell.nKind == m_level.m_pCells[c - 2 + r * 8].nKind)
                        << "deal " << deal << " at " << c << "," << r;
                }
            }
    }
    EXPECT_EQ(40, m_level.m_iScore);
    EXPECT_EQ(MATCH3_ANIM_FALL, m_level.m_iAnimation);
    // The argument decides about the score: 0 keeps it, as the twenty deals above did with 40, and
    // 1 sets it back to 0.
    m_level.DealBoard(1);
    EXPECT_EQ(0, m_level.m_iScore);
}

TEST_F(Match3Test, DealingShowsTheStagesToolsWithTheSwapToolFirst)
{
    struct SCase
    {
        BYTE byFlags;
        // The tools take two buttons each: 6 and 7 for the shift, 8 and 9 for the swap. The first
        // of a pair shows the tool in use, the second offers it for a click. With both tools
        // allowed the deal therefore shows 7 and 8: the swap in use, the shift on offer.
        BYTE abTools[4]; // buttons 6 to 9
        bool bCanZoom;
    };
    const SCase cases[] = {
        {MATCH3_SWAP, {0, 0, 1, 0}, false},
        {MATCH3_SHIFT, {1, 0, 0, 0}, true},
        {MATCH3_SHIFT | MATCH3_SWAP, {0, 1, 1, 0}, false},
    };
    for (const SCase& test : cases)
    {
        SMatch3Stage* p = Stage(test.byFlags);
        p->byColumns = p->byRows = 4;
        m_level.DealBoard(1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(test.abTools[i], m_level.m_abButtons[6 + i]) << int(test.byFlags) << " button " << 6 + i;
        EXPECT_EQ(test.bCanZoom, m_level.CanZoom()) << int(test.byFlags);
        EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    }
    // Button 7 makes the shift tool active.
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    // The level still has the last case's stage with both tools. The click turns the pairs round:
    // the shift is in use and the swap is now offered by its second button.
    Click(0, 0, MATCH3_BUTTON_SHIFT + 1);
    EXPECT_TRUE(m_level.IsShiftToolActive());
    EXPECT_FALSE(m_level.IsSwapToolActive());
    EXPECT_EQ(1, m_level.m_abButtons[MATCH3_BUTTON_SWAP + 1]);
}

// The first click on a cell selects it and a click on a neighbour tries the swap. Whether the swap
// is accepted shows in the animation started: MATCH3_ANIM_SWAP, or MATCH3_ANIM_SWAP_BACK when no
// line would come of it.
TEST_F(Match3Test, SwapsAreAcceptedOnlyWhenTheyMakeALine)
{
    Stage(MATCH3_SWAP);
    struct SCase
    {
        const char* pszName;
        int c1, r1, c2, r2;
        INT iAnimation;
        std::vector<std::string> after;
    };
    const std::vector<std::string> board = {"AAB", "CDA", "DCB"};
    const SCase cases[] = {
        {"a line is made", 2, 1, 2, 0, MATCH3_ANIM_SWAP, {"AAA", "CDB", "DCB"}},
        {"no line: there and back", 0, 1, 1, 1, MATCH3_ANIM_SWAP_BACK, board},
        {"two of the same kind", 0, 0, 1, 0, MATCH3_ANIM_SWAP_BACK, board},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        // Laid out twice on purpose: the first call gives the stage its 3 x 3 size for the deal,
        // the second replaces the random gems the deal put there.
        Board(board);
        m_level.DealBoard(0); // tools
        Board(board);
        m_level.m_iAnimation = MATCH3_ANIM_NONE;
        Click(test.c1, test.r1);
        // The selection is a cell index, so (2, 1) is 2 + 3 * 1 = 5.
        EXPECT_EQ(test.c1 + 3 * test.r1, m_level.m_nSelectedCell);
        Click(test.c2, test.r2);
        EXPECT_EQ(test.iAnimation, m_level.m_iAnimation);
        EXPECT_EQ(-1, m_level.m_nSelectedCell);
        // The cells are settled as soon as the second click is handled, before the animation has
        // run. An accepted swap has already exchanged its gems, though the line is not yet marked
        // as matched; a refused one shows the board as it was.
        EXPECT_EQ(test.after, Rows());
    }
    // A cell that is no neighbour becomes the selection; the selected one clicked again is dropped.
    Board(board);
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    Click(0, 0);
    Click(2, 2);
    EXPECT_EQ(8, m_level.m_nSelectedCell);
    Click(2, 2);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);
}

// Follows one move through its whole chain: swap, line marked and shrinking, collapse and fall,
// and again as long as the refill makes new lines.
TEST_F(Match3Test, AnAcceptedSwapShrinksFallsAndSettles)
{
    Stage(MATCH3_SWAP, 4);
    m_world.Data()->m_dwTutorialTextIds[MATCH3_NO_MOVE_TEXT] = 77;
    Board({"AAB", "CDA", "DCB"});
    StartLineSwap();
    ASSERT_EQ(MATCH3_ANIM_SWAP, m_level.m_iAnimation);
    // Eight frames are enough to end the swap, and its end is where FindMatches marks the top row;
    // nine more end the shrink and start the fall.
    Frames(8);
    EXPECT_EQ(MATCH3_ANIM_SHRINK, m_level.m_iAnimation);
    EXPECT_EQ("111", Rows()[0]);
    Frames(9);
    EXPECT_EQ(MATCH3_ANIM_FALL, m_level.m_iAnimation);
    // The fall ends in 20 frames; cascades shrink and fall again until the board rests.
    for (int i = 0; i < 400 && m_level.m_iAnimation != MATCH3_ANIM_NONE; ++i)
        Frames(1);
    EXPECT_EQ(MATCH3_ANIM_NONE, m_level.m_iAnimation);
    // Capital letters only: a small letter would be a gem left falling and a digit a matched gem
    // never removed. A to D are the stage's four kinds.
    for (const std::string& row : Rows())
        for (char ch : row)
            EXPECT_TRUE(ch >= 'A' && ch <= 'D') << row;
    // Checked last because FindMatches would mark the cells of any line it found.
    EXPECT_EQ(0, m_level.FindMatches()) << "a resting board holds no line";
}

// The swap that reaches the goal: its pop-up counts while the gems still fall. The stage ends (the next level is
// asked for, the end texts come) only once the board is at rest, never over a fall stopped half-way.
TEST_F(Match3Test, TheWinningMovesCascadeComesToRestBeforeTheStageEnds)
{
    StageWithAnEnd(4);
    StartLineSwap();
    ASSERT_EQ(MATCH3_ANIM_SWAP, m_level.m_iAnimation);
    // Solved and falling may be true together for only some of the frames, so each frame is looked
    // at and the result collected; the state after the loop would not tell.
    bool bSolvedWhileFalling = false;
    for (int i = 0; i < 400 && m_world.m_iRequestedLevel == -1; ++i)
    {
        Frames(1);
        bSolvedWhileFalling |= m_level.m_bSolved && m_level.m_iAnimation == MATCH3_ANIM_FALL;
    }
    ASSERT_TRUE(bSolvedWhileFalling) << "the goal was not reached during the fall";
    ASSERT_EQ(2, m_world.m_iRequestedLevel);
    EXPECT_EQ(MATCH3_ANIM_NONE, m_level.m_iAnimation);
    for (const std::string& row : Rows())
        for (char ch : row)
            EXPECT_TRUE(ch >= 'A' && ch <= 'D') << row;
}

// A board that never comes to rest (a stage of one kind of gem: every fall makes new lines) holds the end of its
// solved stage only for a few falls: the next level is asked for while the gems still fall.
TEST_F(Match3Test, ABoardThatNeverRestsHoldsTheEndOfItsSolvedStageForAFewFallsOnly)
{
    // With a single kind every refilled gem is kind 0, so each fall lands as a full board of
    // lines.
    StageWithAnEnd(1);
    Board({"AAA", "AAA", "AAA"});
    // Marks the lines and adds their points by hand, in place of a swap; the shrink set next lets
    // the frames carry on from there.
    m_level.FindMatches();
    m_level.m_iAnimation = MATCH3_ANIM_SHRINK;
    int nFrames = 0;
    for (; nFrames < 3000 && m_world.m_iRequestedLevel == -1; ++nFrames)
        Frames(1);
    EXPECT_EQ(2, m_world.m_iRequestedLevel) << "the stage still waits after " << nFrames << " frames";
    EXPECT_TRUE(m_level.m_bSolved);
    // The request must come while an animation is running; a board at rest would mean the wait had
    // not been cut short by its limit.
    EXPECT_NE(MATCH3_ANIM_NONE, m_level.m_iAnimation) << "the board came to rest after all";
}

// When the fall ends with no line and no possible move, the level queues the text and only sets
// m_bRedeal. The new deal is made in the following frame.
TEST_F(Match3Test, ABoardWithoutMovesQueuesItsTextAndIsDealtAgainKeepingTheScore)
{
    Stage(MATCH3_SWAP, 4);
    m_world.Data()->m_dwTutorialTextIds[MATCH3_NO_MOVE_TEXT] = 77;
    // All gems are falling, so the check for moves comes about by the landing and not by a call
    // from the test. This layout holds no line, and no swap makes one.
    Board({"abc", "cab", "bca"});
    m_level.m_iScore = 30;
    m_level.m_iAnimation = MATCH3_ANIM_FALL;
    for (int i = 0; i < 40 && !m_level.m_bRedeal; ++i)
        Frames(1);
    EXPECT_EQ(std::vector<INT>{77}, m_level.m_vPushed);
    EXPECT_EQ(1, m_level.m_bRedeal);
    // This frame takes up the flag: it is cleared and a new fall begins. The score of 30 stays, as
    // in a deal without reset.
    Frames(1);
    EXPECT_EQ(0, m_level.m_bRedeal);
    EXPECT_EQ(MATCH3_ANIM_FALL, m_level.m_iAnimation);
    EXPECT_EQ(30, m_level.m_iScore);
}

// A board without moves asks for a new one in the frame its goal is reached (by the last pop-up or by SKIP): the
// stage stays solved, and the goal is rewarded once.
TEST_F(Match3Test, APendingRedealLeavesAStageSolvedInTheSameFrameSolved)
{
    SMatch3Stage* p = Stage(MATCH3_SWAP, 4);
    p->wHintReward = 2;
    p->iNextLevel = 2;
    for (const bool bSkip : {false, true})
    {
        SCOPED_TRACE(bSkip ? "skipped" : "goal reached");
        m_pHint->m_vAdded.clear();
        m_world.m_iRequestedLevel = -1;
        // The gems are left in the falling notation with no animation running. A deal would also
        // give falling gems, so it is the kinds that tell whether the board was replaced.
        Board({"abc", "cab", "bca"});
        // Everything the previous round changed is put back, or the second round would start
        // already solved.
        m_level.m_bSolved = 0;
        m_level.m_iMode = LEVEL_MODE_NONE;
        m_level.m_iAnimation = MATCH3_ANIM_NONE;
        // Ten short of the goal of 1000, so the pop-up of 10 added below reaches it exactly.
        m_level.m_iScore = 990;
        m_level.m_bRedeal = 1;
        if (bSkip)
            Click(0, 0, MINIGAME_BUTTON_SKIP);
        else
        {
            m_level.AddScorePopup(10);
            // With no life left the pop-up counts in the very next frame, the same one in which
            // the pending redeal is due.
            static_cast<SMatch3Popup*>(m_level.m_listPopups.GetFirst())->fLife = 0.0f;
        }
        Frames(1);
        EXPECT_EQ(1, m_level.m_bSolved);
        EXPECT_EQ(0, m_level.m_bRedeal);
        EXPECT_EQ((std::vector<std::string>{"abc", "cab", "bca"}), Rows()) << "the board was dealt again";
        Frames(2);
        // Reaching the goal gives the reward of 2 once, although three frames have run by now;
        // SKIP solves the stage without any.
        EXPECT_EQ(bSkip ? std::vector<WORD>{} : std::vector<WORD>{2}, m_pHint->m_vAdded);
        EXPECT_EQ(2, m_world.m_iRequestedLevel) << "the solved stage ends";
    }
}

// The pointer moves the whole row or column, and letting go decides: the distance is rounded to
// whole cells, and the shift stays only if it makes a line.
TEST_F(Match3Test, ShiftDragsRotateALineThatMakesOneAndSlideBackOtherwise)
{
    Stage(MATCH3_SHIFT);
    struct SCase
    {
        const char* pszName;
        int c, r;
        FLOAT dx, dy;
        INT iAnimation;
        std::string row1;
        FLOAT fShiftBack;
    };
    // A drag of 0.9 cells counts as one cell, 0.4 as none. "DBCA" left by one becomes "BCAD" and
    // its A completes column 2, so it already shows as matched: "BC1D". The refused drag leaves
    // the row as it was and keeps the 90 units that it still has to slide back.
    const SCase cases[] = {
        {"left by one makes a line", 3, 1, -0.9f * kW, 0.0f, MATCH3_ANIM_SHRINK, "BC1D", 0.0f},
        {"right by one makes none", 0, 1, 0.9f * kW, 0.0f, MATCH3_ANIM_SHIFT_BACK, "DBCA", 0.9f * kW},
        {"within half a cell nothing", 0, 1, 0.4f * kW, 0.0f, MATCH3_ANIM_NONE, "DBCA", 0.0f},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Board({"BCAD", "DBCA", "CDAB"});
        m_level.DealBoard(0);
        Board({"BCAD", "DBCA", "CDAB"});
        m_level.m_iAnimation = MATCH3_ANIM_NONE;
        FLOAT x = CellX(test.c), y = CellY(test.r);
        m_level.OnPointerDown(x, y);
        // The drag comes in ten small steps, as from a real pointer. x and y are advanced inside
        // the call, so the release below happens at the last dragged position.
        for (int i = 0; i < 10; ++i)
            m_level.OnPointerDrag(x += test.dx / 10, y += test.dy / 10, 0);
        m_level.OnPointerUp(x, y);
        EXPECT_EQ(test.iAnimation, m_level.m_iAnimation);
        EXPECT_EQ(test.row1, Rows()[1]);
        // Ten additions of a tenth of the way do not give exactly 90 in floats, hence the
        // tolerance.
        EXPECT_NEAR(test.fShiftBack, m_level.m_fShiftBack, 1e-3f);
        EXPECT_EQ(-1, m_level.m_iDragColumn);
    }
    // A first move as far down as across starts a column drag.
    Board({"BCAD", "DBCA", "CDAB"});
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    m_level.OnPointerDown(CellX(1), CellY(1));
    // Equal movement both ways is the edge case: a tie goes to the column, and the row stays at
    // -1.
    m_level.OnPointerDrag(CellX(1) + 5, CellY(1) + 5, 0);
    EXPECT_EQ(1, m_level.m_iDragColumn);
    EXPECT_EQ(-1, m_level.m_iDragRow);
}

TEST_F(Match3Test, SolveRemovesTheMostCommonKindAndSkipSolvesWithoutReward)
{
    SMatch3Stage* p = Stage(MATCH3_SWAP);
    p->wHintReward = 2;
    Board({"ABB", "CAC", "BCA"});
    m_level.DealBoard(0);
    Board({"ABB", "CAC", "BCA"});
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    // The position (0, 0) lies outside the board; the button set in the menu double decides what
    // this click does.
    m_pMenus->m_iNext = MINIGAME_BUTTON_SOLVE;
    m_level.OnClick(0, 0);
    // A, B and C have three each: the first kind goes.
    EXPECT_EQ((std::vector<std::string>{"1BB", "C1C", "BC1"}), Rows());
    EXPECT_EQ(MATCH3_ANIM_SHRINK, m_level.m_iAnimation);
    // The removed gems score like a line: three at 10 points.
    EXPECT_EQ(std::vector<INT>{30}, PopupPoints());
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);

    // The shrink started by SOLVE is cut off here so that SKIP meets a board at rest.
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    m_pMenus->m_iNext = MINIGAME_BUTTON_SKIP;
    m_level.OnClick(0, 0);
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_TRUE(m_pHint->m_vAdded.empty());
}

// The level holds at most one sparkle by its handle. It must remove the old one before taking the
// next, but must not remove a handle whose sparkle has already ended.
TEST_F(Match3Test, TheIdleSparkleMarksAMovableGemAndIsLetGoOnceItHasEnded)
{
    SMatch3Stage* p = Stage(MATCH3_SWAP);
    p->bySparkleParticle = 2;
    Board({"AAB", "CDA", "DCB"});
    m_level.m_iAnimation = MATCH3_ANIM_NONE;
    // The call is needed for its marks as well as its count: the sparkle is placed on a movable
    // gem, and here that is only the A at (2, 1), centre (360, 190).
    ASSERT_EQ(1, m_level.CountMoves());
    Frames(5);
    EXPECT_TRUE(m_pParticules->m_vSparkles.empty());
    Frames(1);
    ASSERT_EQ(1u, m_pParticules->m_vSparkles.size());
    const SBurst& first = m_pParticules->m_vSparkles[0];
    EXPECT_FLOAT_EQ(CellX(2), first.vAt.x);
    EXPECT_FLOAT_EQ(CellY(1), first.vAt.y);
    EXPECT_EQ(2u + 16u, first.dwFirstPart);
    EXPECT_FLOAT_EQ(3.0f, first.fLife);
    EXPECT_EQ(PARTICULE_HANDLE(1), m_level.m_hSparkle);
    // The next one replaces it.
    Frames(6);
    EXPECT_EQ(std::vector<PARTICULE_HANDLE>{1}, m_pParticules->m_vRemoved);
    EXPECT_EQ(PARTICULE_HANDLE(2), m_level.m_hSparkle);
    // A sparkle that ended by itself is let go and never removed.
    m_pParticules->End(2);
    Frames(1);
    EXPECT_EQ(PARTICULE_NO_HANDLE, m_level.m_hSparkle);
    // Long enough for sparkle 3 to appear. The list of removed handles has not grown, so 2 was not
    // removed after its end.
    Frames(6);
    EXPECT_EQ(std::vector<PARTICULE_HANDLE>{1}, m_pParticules->m_vRemoved);
    // A new board removes the one it holds.
    m_level.DealBoard(0);
    EXPECT_EQ((std::vector<PARTICULE_HANDLE>{1, 3}), m_pParticules->m_vRemoved);
    EXPECT_EQ(PARTICULE_NO_HANDLE, m_level.m_hSparkle);
}

// Pages 38 and 44 to 46 are shown for every set of tools; of 41, 42 and 43 only the one for the
// stage's way of moving stays: swap, free shift or shift by one.
TEST_F(Match3Test, TutorialPagesFollowTheStagesTools)
{
    struct SCase
    {
        BYTE byFlags;
        std::vector<int> shown;
    };
    const SCase cases[] = {
        {MATCH3_SWAP, {38, 41, 44, 45, 46}},
        {MATCH3_SHIFT, {38, 42, 44, 45, 46}},
        {MATCH3_SHIFT | MATCH3_SHIFT_ONE, {38, 43, 44, 45, 46}},
    };
    for (const SCase& test : cases)
    {
        Stage(test.byFlags);
        std::vector<int> shown;
        for (int page = m_level.GetFirstTutorialPage(); page <= m_level.GetLastTutorialPage(); ++page)
            if (!m_level.IsTutorialPageSkipped(page))
                shown.push_back(page);
        EXPECT_EQ(test.shown, shown) << int(test.byFlags);
    }
}

TEST_F(Match3Test, ASolvedStageEndsByItsNextFieldsAndCountsItsPopupsInTheSameFrame)
{
    SMatch3Stage* p = Stage();
    // No three alike in a line, so the only pop-up is the one the test adds.
    Board({"ABA", "BAB", "ABA"});
    struct SCase
    {
        const char* pszName;
        INT iNextLevel, iGameMode;
        INT iRequestedLevel, iLevelMode;
        int nCompleted;
        INT iScore;
    };
    // A next level of 3, equal to the number of levels, completes the game instead of asking for a
    // level. The score shows whether the pop-up of 5 was counted in the same step: 10 + 5 = 15,
    // but still 10 in the bonus replay, which also ignores the next level.
    const SCase cases[] = {
        {"the next level", 2, GAME_MODE_NORMAL, 2, LEVEL_MODE_NONE, 0, 15},
        {"the level count completes the game", 3, GAME_MODE_NORMAL, -1, LEVEL_MODE_NONE, 1, 15},
        {"neither a level nor a stage: the arrows", -1, GAME_MODE_NORMAL, -1, MINIGAME_MODE_ARROWS, 0, 15},
        {"the bonus replay leaves its pop-ups for the next frame", 2, GAME_MODE_BONUS, -1, LEVEL_MODE_NONE, 0, 10},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        p->iNextLevel = test.iNextLevel;
        m_world.Data()->m_iMode = test.iGameMode;
        m_world.m_iRequestedLevel = -1;
        m_level.m_nCompleted = 0;
        m_level.m_iMode = LEVEL_MODE_NONE;
        // Set by hand, so that the single UpdateTransition below goes straight to the end of the
        // stage.
        m_level.m_bSolved = 1;
        m_level.m_iScore = 10;
        m_level.AddScorePopup(5);
        static_cast<SMatch3Popup*>(m_level.m_listPopups.GetFirst())->fLife = 0.0f;
        m_level.UpdateTransition();
        EXPECT_EQ(test.iRequestedLevel, m_world.m_iRequestedLevel);
        EXPECT_EQ(test.iLevelMode, m_level.m_iMode);
        EXPECT_EQ(test.nCompleted, m_level.m_nCompleted);
        EXPECT_EQ(test.iScore, m_level.m_iScore);
    }
    // Left by the last case: the bonus replay ends through a change of screen.
    EXPECT_EQ(eScreenMoreBonusLoad, m_world.m_iPendingScreenState);
}

// A stage change builds the gems for the new stage; a build that fails (its sheet is not in the pack) fails the
// stage's entry.
TEST_F(Match3Test, AStageWhoseGemsCannotBeBuiltFailsItsEntry)
{
    SMatch3LevelFile file;
    file.dwAreaPart = 1;
    file.stages.resize(2);
    for (SMatch3StageFile& stage : file.stages)
    {
        stage.byAtlasColumns = stage.byAtlasRows = 2;
        stage.byColumns = stage.byRows = 3;
        stage.byKindCount = 4;
    }
    // Only the second stage names the missing sheet, so it is the rebuild on the way into that
    // stage that fails. Otherwise both stages are valid: four kinds fit the 2 x 2 sheet.
    file.stages[1].strTexture = "textures/missing.png";
    CDrawnLevel<CMatch3Level> drawn(&m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
                                    {{0, 0, 1024, 768}, {312, 144, 712, 544}}, 2,
                                    [&](CStream* s) { return WriteMatch3Part(s, file); });
    minigames::ExpectAFailedRebuildToFailTheStageEntry(drawn);
}

TEST_F(Match3Test, GemsAreBuiltOverTheBoardAreaAndDrawnByTheirKinds)
{
    SMatch3LevelFile file = OneStageFile(4, 4);
    file.stages[0].dwSelectColor = 0xFFFFE080;
    CDrawnLevel<CMatch3Level> drawn(&m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
                                    {{0, 0, 1024, 768}, {312, 144, 712, 544}}, 1,
                                    [&](CStream* s) { return WriteMatch3Part(s, file); });
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    CMatch3Level& level = drawn.m_level;
    ASSERT_EQ(0, level.BuildGems());
    // The area is 400 wide and has 4 columns, so a cell is 100 wide. The origin is the top-left
    // corner of the area before the scene's translation.
    EXPECT_FLOAT_EQ(100.0f, level.m_fCellWidth);
    EXPECT_FLOAT_EQ(144.0f, level.m_fOriginY);
    EXPECT_EQ(8u, level.m_pGems->m_dwPartCount) << "one part per picture of the sheet";

    // Meshes: the scene 0, collision 1, gems 2, frame 3.
    SetBoard(&level, {"ABCD", "EFAB", "CDEF", "ABCD"});
    // Cell 5 is column 1, row 1. Gems are drawn column by column, so its place in the drawing
    // order is 1 * 4 + 1 = 5 as well; for a cell off the diagonal the two numbers would differ.
    level.m_nSelectedCell = 5;
    CTracingEngine& engine = drawn.m_engine;
    level.Render();
    EXPECT_EQ((std::vector<int>{0, 1}), engine.Parts(0)) << "the background under the gems, the board above";
    // Read in fours, these are the columns from top to bottom: A, E, C, A of column 0 give 0, 4,
    // 2, 0.
    EXPECT_EQ((std::vector<int>{0, 4, 2, 0, 1, 5, 3, 1, 2, 0, 4, 2, 3, 1, 5, 3}), engine.Parts(2));
    EXPECT_EQ(0xFFFFE080u, engine.Drawn(2)[5].dwColor) << "the selected gem";
    ASSERT_FALSE(engine.Parts(3).empty());
    EXPECT_EQ(-1, engine.Parts(3)[0]) << "the frame drawn whole";

    // Matched gems shrink; a falling gem drops in with the bounce.
    engine.m_vDrawn.clear();
    SetBoard(&level, {"1BCD", "EFAB", "CDEF", "ABCD"});
    level.m_iAnimation = MATCH3_ANIM_SHRINK;
    level.m_fTransition = 0.25f;
    level.Render();
    const std::vector<SDrawn> gems = engine.Drawn(2);
    ASSERT_EQ(16u, gems.size());
    // The matched gem is cell 0 but is drawn after the resting ones, so it is found at the end of
    // the list. A quarter of the way through the shrink its size is 1 - 0.25 = 0.75.
    EXPECT_EQ(0, gems.back().iPart);
    EXPECT_FLOAT_EQ(0.75f, gems.back().fScale);
    engine.m_vDrawn.clear();
    SetBoard(&level, {"aBCD", "EFAB", "CDEF", "ABCD"});
    level.m_pCells[0].fFall = 200.0f;
    level.m_iAnimation = MATCH3_ANIM_FALL;
    level.m_fTransition = 0.2f;
    level.Render();
    const SDrawn fall = engine.Drawn(2).back();
    // The resting centre is 144 + 50 for half a cell + 20 for the scene's translation = 214. The
    // gem starts 200 above it, at 14, and reaches 214 when Bounce gives 1.
    EXPECT_FLOAT_EQ(144.0f + 50.0f + 20.0f - 200.0f * (1.0f - CMatch3Level::Bounce(0.2f)), fall.fY);
}

// Entered with its tutorial not yet seen, the level deals its board falling in; the first tutorial page opens over
// the frame that shows that board at rest in its cells, the board the game goes on with once the page is closed.
TEST_F(Match3Test, TheFirstTutorialPageOpensOverTheDealtBoardAtRest)
{
    // The area below is 480 x 420, so 8 x 7 cells come out at 60 x 60.
    const SMatch3LevelFile file = OneStageFile(8, 7);
    CDrawnLevel<CMatch3Level> drawn(&m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
                                    {{0, 0, 1024, 768}, {272, 96, 752, 516}}, 1,
                                    [&](CStream* s) { return WriteMatch3Part(s, file); });
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    CMatch3Level& level = drawn.m_level;
    ASSERT_EQ(0, level.BuildGems());
    // The level was read directly and not through the world's loading, so the test marks it as
    // loaded itself before entering the stage.
    level.m_bLoaded = 1;
    ASSERT_EQ(RESULT_OK, level.EnterStage(STAGE_ENTER_NEW));
    m_world.UseLevels({&level}, 0);
    m_world.Infos()->m_bFocused = 1;
    m_world.m_iScreenState = eScreenPlay;
    CTracingEngine& engine = drawn.m_engine;
    int nFrames = 0;
    // The page opens at the end of the frame it was asked for in, over that frame.
    for (; nFrames < 100 && m_world.m_iScreenState != eScreenTutorial; ++nFrames)
    {
        m_world.Update();
        // Cleared between Update and Render, so that after the loop the engine holds just the last
        // frame, the one the page opens over.
        engine.m_vDrawn.clear();
        m_world.Render();
    }
    ASSERT_EQ(eScreenTutorial, m_world.m_iScreenState);
    EXPECT_GT(nFrames, 1) << "the page waited for the fall";

    // Meshes: the scene 0, collision 1, gems 2. Gems are drawn column by column, each from the top.
    const SBoardGrid grid = MakeBoardGrid(m_world.Data(), 8, 7, level.m_fCellWidth, level.m_fCellHeight,
                                          level.m_fOriginX, level.m_fOriginY);
    const std::vector<SDrawn> gems = engine.Drawn(2);
    ASSERT_EQ(56u, gems.size());
    // i follows the drawing order, column by column, while the cells are stored row by row; the
    // two loops bring them together.
    for (int c = 0, i = 0; c < 8; ++c)
        for (int r = 0; r < 7; ++r, ++i)
        {
            SCOPED_TRACE("column " + std::to_string(c) + ", row " + std::to_string(r));
            const SMatch3Cell& cell = level.m_pCells[c + r * 8];
            EXPECT_EQ(MATCH3_RESTING, cell.iState);
            EXPECT_EQ(cell.nKind, gems[size_t(i)].iPart);
            EXPECT_FLOAT_EQ(grid.Centre(c, r).x, gems[size_t(i)].fX);
            EXPECT_FLOAT_EQ(grid.Centre(c, r).y, gems[size_t(i)].fY);
            EXPECT_FLOAT_EQ(1.0f, gems[size_t(i)].fScale);
        }
    // The world goes back to the fixture's level, because the one made here is destroyed at the
    // end of the test.
    m_world.UseLevels({&m_level}, 1);
}

TEST_F(Match3Test, LevelFilePartRoundTripsAndRefusesBadStages)
{
    SMatch3LevelFile file;
    file.dwFrameTexture = 1;
    file.dwAreaPart = 2;
    file.fCounterX = 512.0f;
    file.fCounterY = 580.0f;
    SMatch3StageFile stage;
    stage.byAtlasColumns = 4;
    stage.byAtlasRows = 2;
    stage.byColumns = 8;
    stage.byRows = 7;
    stage.byKindCount = 6;
    stage.byFlags = MATCH3_SWAP | MATCH3_SHIFT;
    stage.strTexture = "textures/match3_gems.png";
    stage.iGoal = 300;
    stage.iNextLevel = 3;
    stage.wHintReward = 2;
    file.stages = {stage};

    fixtures::CBufferStream out;
    ASSERT_TRUE(WriteMatch3Part(&out, file));
    fixtures::CBufferStream in(out.Bytes());
    ASSERT_EQ(0, m_level.ReadMatch3Part(&in));
    // The reader must take exactly the bytes the writer made; bytes left over mean the two
    // disagree about the layout.
    EXPECT_EQ(0u, in.BytesLeft());
    const SMatch3Stage* p = static_cast<SMatch3Stage*>(m_level.GetStage(0));
    EXPECT_EQ(2u, m_level.m_dwAreaPart);
    EXPECT_FLOAT_EQ(580.0f, m_level.m_vCounter.y);
    EXPECT_EQ(8, p->byColumns);
    EXPECT_EQ(300, p->iGoal);
    EXPECT_STREQ("textures/match3_gems.png", p->szTexture);

    struct SCase
    {
        const char* pszName;
        // Spoils one field of a good stage. The lambdas capture nothing, so they fit a plain
        // function pointer.
        void (*pfSpoil)(SMatch3StageFile*);
    };
    // First kind 3 with six kinds would need 9 pictures, and the sheet has 8. With one stage only
    // index 0 exists, so a next stage of 1 is refused. Next level 3 was accepted above, 4 is one
    // too far. 255 x 255 is 65025 cells, more than a signed 16-bit selection can number.
    const SCase cases[] = {
        {"no kind", [](SMatch3StageFile* s) { s->byKindCount = 0; }},
        {"no column", [](SMatch3StageFile* s) { s->byColumns = 0; }},
        {"no row", [](SMatch3StageFile* s) { s->byRows = 0; }},
        {"no sheet column", [](SMatch3StageFile* s) { s->byAtlasColumns = 0; }},
        {"kinds beyond the sheet", [](SMatch3StageFile* s) { s->byFirstKind = 3; }},
        {"a next stage beyond the stages", [](SMatch3StageFile* s) { s->iNextStage = 1; }},
        {"a next level beyond the levels", [](SMatch3StageFile* s) { s->iNextLevel = 4; }},
        {"more cells than a selection names", [](SMatch3StageFile* s) { s->byColumns = s->byRows = 255; }},
    };
    for (const SCase& test : cases)
    {
        // Each case starts from a fresh copy, so only one field is wrong. The writer accepts it
        // all the same: the checks belong to the reader.
        SMatch3LevelFile bad = file;
        test.pfSpoil(&bad.stages[0]);
        fixtures::CBufferStream badOut;
        ASSERT_TRUE(WriteMatch3Part(&badOut, bad));
        fixtures::CBufferStream badIn(badOut.Bytes());
        EXPECT_LT(m_level.ReadMatch3Part(&badIn), 0) << test.pszName;
    }
    // Every cut of the part is a short read.
    for (size_t n : {size_t(0), size_t(10), out.Bytes().size() - 1})
    {
        fixtures::CBufferStream cut(std::vector<BYTE>(out.Bytes().begin(), out.Bytes().begin() + long(n)));
        EXPECT_LT(m_level.ReadMatch3Part(&cut), 0) << n;
    }
}

TEST_F(Match3Test, AWholeLevelFileReadsThroughTheBasePartAndTheMatch3Part)
{
    SMatch3LevelFile file;
    file.dwAreaPart = 1;
    file.stages.resize(2);
    // Valid here because there are two stages; the same value is refused in a file of one.
    file.stages[0].iNextStage = 1;
    file.stages[1].byColumns = 8;
    const std::vector<BYTE> bytes =
        LevelFileBytes({scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)}, 2,
                       [&](CStream* s) { return WriteMatch3Part(s, file); });
    CRecordedLevel<CMatch3Level> level(m_world.Infos(), 1);
    fixtures::CBufferStream in(bytes);
    ASSERT_EQ(0, level.ReadDefinition(&in)) << level.GetReadError();
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ(2u, level.m_dwStageCount);
    EXPECT_EQ(1, static_cast<SMatch3Stage*>(level.GetStage(0))->iNextStage);
    EXPECT_EQ(8, static_cast<SMatch3Stage*>(level.GetStage(1))->byColumns);
    fixtures::CBufferStream cut(std::vector<BYTE>(bytes.begin(), bytes.end() - 3));
    // A fresh level, so that the error text it reports comes from the cut file alone.
    CRecordedLevel<CMatch3Level> other(m_world.Infos(), 1);
    EXPECT_LT(other.ReadDefinition(&cut), 0);
    EXPECT_STRNE("", other.GetReadError());
}

TEST_F(Match3Test, ProgressRoundTripsByteForByteAndRefusesDamagedRecords)
{
    SMatch3Stage* p = Stage(MATCH3_SWAP | MATCH3_SHIFT, 4, 2);
    Board({"ABCD", "aBcd", "1B2C"});
    // The stage's kinds run from 2 to 5, while the notation gives 0 to 3. The change maps A to 2
    // and D to 5, so that every cell is legal for this stage.
    for (DWORD i = 0; i < m_level.m_dwCellCount; ++i)
        m_level.m_pCells[i].nKind = SHORT(m_level.m_pCells[i].nKind % 4 + 2);
    m_level.m_pCells[5].bMovable = 1;
    m_level.m_iAnimation = MATCH3_ANIM_SHIFT_BACK;
    // For a shift sliding back these two name the line that moves: column 3, and -1 for no row.
    m_level.m_iAnimCell = 3;
    m_level.m_iAnimOtherCell = -1;
    m_level.m_fShiftBack = -42.5f;
    m_level.m_iScore = 120;
    m_level.m_bRedeal = 1;
    m_level.m_nSelectedCell = 7;
    m_level.m_abButtons[3] = m_level.m_abButtons[9] = 1;
    m_world.Data()->m_fSolveCharge = 123.0f;
    m_world.Data()->m_fSkipCharge = 456.0f;
    fixtures::CBufferStream out;
    ASSERT_EQ(0, m_level.WriteKindProgress(&out));
    // Twelve cells, then a tail of 42 bytes: five 4-byte values, two single bytes, the 2-byte
    // selection, ten buttons and the two 4-byte charges. The offsets in the damage cases below
    // rest on this layout.
    EXPECT_EQ(12 * MATCH3_CELL_BYTES + 4 * 5 + 1 + 1 + 2 + 10 + 8, out.Bytes().size());

    // The second level needs the same stage before it reads, since the record is checked against
    // the stage's kinds and columns.
    CRecordedLevel<CMatch3Level> other(m_world.Infos(), 1);
    other.AllocStages(1);
    other.m_dwStageCount = 1;
    *static_cast<SMatch3Stage*>(other.GetStage(0)) = *p;
    // The whole record, the base part first.
    fixtures::CBufferStream whole;
    ASSERT_EQ(0, m_level.WriteProgress(&whole));
    fixtures::CBufferStream in(whole.Bytes());
    ASSERT_EQ(0, other.ReadProgress(&in, 79));
    EXPECT_EQ(0u, in.BytesLeft());
    fixtures::CBufferStream again;
    ASSERT_EQ(0, other.WriteProgress(&again));
    // Writing what was read must give the same bytes, which covers the fields that are not
    // compared one by one.
    EXPECT_EQ(whole.Bytes(), again.Bytes());
    EXPECT_EQ(7, other.m_nSelectedCell);
    EXPECT_FLOAT_EQ(-42.5f, other.m_fShiftBack);

    struct SCase
    {
        const char* pszName;
        size_t nOffset;
        std::vector<BYTE> bytes;
    };
    const size_t nTail = 12 * MATCH3_CELL_BYTES;
    // Offsets 0, 4 and 8 are the fall, kind and state of the first cell. Kinds 1 and 6 lie just
    // outside 2 to 5, column 4 and selection 12 just past the last. The selection sits at 20 + 1 +
    // 1 = 22 in the tail. The last case is a float NaN in little-endian order.
    const SCase cases[] = {
        {"a kind below the first", 4, {1, 0}},
        {"a kind past the kinds", 4, {6, 0}},
        {"a cell state past matched", 8, {3, 0, 0, 0}},
        {"an animation past the shrink", nTail, {6, 0, 0, 0}},
        {"a shifted column past the columns", nTail + 4, {4, 0, 0, 0}},
        {"a selection past the cells", nTail + 22, {12, 0}},
        {"a fall that is no number", 0, {0, 0, 0xC0, 0x7F}},
    };
    for (const SCase& test : cases)
    {
        std::vector<BYTE> bytes = out.Bytes();
        std::copy(test.bytes.begin(), test.bytes.end(), bytes.begin() + long(test.nOffset));
        fixtures::CBufferStream bad(bytes);
        EXPECT_LT(other.ReadKindProgress(&bad), 0) << test.pszName;
        // The level still has the selection from the good record, so a refused record must not
        // have been half applied.
        EXPECT_EQ(7, other.m_nSelectedCell) << test.pszName << ": the level keeps what it had";
    }
    fixtures::CBufferStream cut(std::vector<BYTE>(out.Bytes().begin(), out.Bytes().end() - 1));
    EXPECT_LT(other.ReadKindProgress(&cut), 0);
}
