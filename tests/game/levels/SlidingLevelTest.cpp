// The SLIDING level: block moves by drags, the completion test, SOLVE and SKIP, the leaving key cells, the end
// of a solved stage, the level-file part and the progress record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/ScreenState.h"
#include "game/levels/ObjectKinds.h"
#include "game/levels/MiniGameDoubles.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/SceneFixture.h"
#include "platform/win32/User.h"
#include "support/BufferStream.h"

using namespace minigames;

namespace
{
// Cells of 100 x 80 with the board's top-left corner at (110, 70) on screen (origin 100, 50 plus the scene's
// translation 10, 20).
constexpr FLOAT kW = 100.0f, kH = 80.0f, kLeft = 110.0f, kTop = 70.0f;

// Shapes: a horizontal pair seen from its left and its right cell, a vertical pair from its top and its bottom
// cell, a single cell that moves both ways.
enum
{
    kPairLeft,
    kPairRight,
    kPairTop,
    kPairBottom,
    kSingle,
};

std::vector<SSlidingShapeFile> Shapes()
{
    return {{{{0, 0}, {1, 0}}, SLIDING_MOVES_HORIZONTAL},
            {{{-1, 0}, {0, 0}}, SLIDING_MOVES_HORIZONTAL},
            {{{0, 0}, {0, 1}}, SLIDING_MOVES_VERTICAL},
            {{{0, -1}, {0, 0}}, SLIDING_MOVES_VERTICAL},
            {{{0, 0}}, SLIDING_MOVES_HORIZONTAL | SLIDING_MOVES_VERTICAL}};
}

// A layout from one string per row: a letter is a cell of that block ('K' the key block), '.' an empty cell;
// a pair's shape follows from its neighbour. Pieces are numbered in cell order; targets get flag 0x4000.
std::vector<SSlidingCell> Layout(const std::vector<std::string>& rows, const std::vector<std::pair<int, int>>& targets)
{
    const int iRows = int(rows.size()), iColumns = int(rows[0].size());
    auto At = [&](int c, int r) { return c >= 0 && c < iColumns && r >= 0 && r < iRows ? rows[r][c] : '.'; };
    std::vector<SSlidingCell> cells;
    SHORT nPiece = 0;
    for (int r = 0; r < iRows; ++r)
        for (int c = 0; c < iColumns; ++c)
        {
            const char ch = At(c, r);
            if (ch == '.')
            {
                cells.push_back(SLIDING_EMPTY_CELL);
                continue;
            }
            const WORD wShape = At(c + 1, r) == ch   ? kPairLeft
                                : At(c - 1, r) == ch ? kPairRight
                                : At(c, r + 1) == ch ? kPairTop
                                : At(c, r - 1) == ch ? kPairBottom
                                                     : kSingle;
            cells.push_back({SHORT(c), SHORT(r), nPiece++, wShape, SHORT(ch), WORD(ch == 'K' ? SLIDING_KEY : 0)});
        }
    for (auto [c, r] : targets)
        cells[size_t(c + r * iColumns)].wFlags |= SLIDING_TARGET;
    return cells;
}

const std::vector<std::string> kStart = {"..A.", "KKAB", "CC.B", ".DD."};
const std::vector<std::string> kSolve = {"....", "KK..", "CCAB", "DDAB"};
const std::vector<std::pair<int, int>> kTargets = {{2, 1}, {3, 1}};

class SlidingTest : public ::testing::Test, public CMiniGameFixture<CSlidingLevel>
{
protected:
    SlidingTest()
    {
        MakeStages(1);
        m_level.m_fCellWidth = kW;
        m_level.m_fCellHeight = kH;
        m_level.m_fOriginX = 100.0f;
        m_level.m_fOriginY = 50.0f;
        m_stage.wPictureColumns = m_stage.wPictureRows = 4;
        m_stage.shapes = Shapes();
        m_stage.wBoardColumns = m_stage.wBoardRows = 4;
        m_stage.startLayout = Layout(kStart, kTargets);
        m_stage.solveLayout = Layout(kSolve, kTargets);
        m_stage.nMoveSound = m_stage.nSolvedSound = -1;
        m_stage.wHintReward = 2;
    }

    // The stage record read from its file part, and a board reset to its start.
    void Load()
    {
        SSlidingLevelFile file;
        file.stages = {m_stage};
        fixtures::CBufferStream out;
        ASSERT_TRUE(WriteSlidingPart(&out, file));
        fixtures::CBufferStream in(out.Bytes());
        ASSERT_EQ(0, m_level.ReadSlidingPart(&in));
        m_level.m_bSolveUsed = 0;
        m_level.ResetBoard(1);
        ASSERT_EQ(16u, m_level.m_dwCellCount);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows(4, std::string(4, '.'));
        for (int i = 0; i < 16; ++i)
            if (m_level.m_pCells[i].nPiece != -1)
                rows[size_t(i / 4)][size_t(i % 4)] = char(m_level.m_pCells[i].nBlock);
        return rows;
    }
    static FLOAT CellX(int c) { return kLeft + kW * c + kW / 2; }
    static FLOAT CellY(int r) { return kTop + kH * r + kH / 2; }
    // Press on a cell, drag by (dx, dy) cells in steps of a tenth, release.
    void Drag(int c, int r, FLOAT dx, FLOAT dy) { DragFrom(CellX(c), CellY(r), dx, dy); }
    void DragFrom(FLOAT x, FLOAT y, FLOAT dx, FLOAT dy)
    {
        m_level.OnPointerDown(x, y);
        for (int i = 0; i < 10; ++i)
            m_level.OnPointerDrag(x += dx * kW / 10, y += dy * kH / 10, 0);
        m_level.OnPointerUp(x, y);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_level.UpdateTransition();
            m_level.Update();
        }
    }

    SSlidingStageFile m_stage;
};
} // namespace

TEST_F(SlidingTest, DragsMoveWholeBlocksAsFarAsTheBoardLetThem)
{
    struct SCase
    {
        const char* pszName;
        int c, r;
        FLOAT dx, dy;
        std::vector<std::string> after;
    };
    const SCase cases[] = {
        {"a pair one cell left", 1, 3, -1.0f, 0.0f, {"..A.", "KKAB", "CC.B", "DD.."}},
        {"a pair as far right as the board goes", 2, 3, 3.0f, 0.0f, {"..A.", "KKAB", "CC.B", "..DD"}},
        {"a vertical pair down into the gap", 2, 0, 0.0f, 1.2f, {"....", "KKAB", "CCAB", ".DD."}},
        {"a horizontal pair never moves up or down", 0, 2, 0.0f, -1.0f, kStart},
        {"a vertical pair never moves sideways", 3, 1, -1.0f, 0.0f, kStart},
        {"a block in the way", 1, 1, 1.0f, 0.0f, kStart},
        {"less than half a cell", 1, 3, -0.45f, 0.0f, kStart},
        {"a press on an empty cell", 0, 0, 1.0f, 0.0f, kStart},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Load();
        Drag(test.c, test.r, test.dx, test.dy);
        EXPECT_EQ(test.after, Rows());
        EXPECT_EQ(-1, m_level.m_iDragCellX);
        EXPECT_EQ(-1, m_level.m_iDragCellY);
    }
}

// A press exactly on the line between two cells takes the block when both cells are the block's: its cells make
// one area. A line between two blocks, or between a block and an empty cell, and the board's edge take nothing.
TEST_F(SlidingTest, APressOnTheSeamBetweenABlocksCellsTakesTheBlock)
{
    struct SCase
    {
        const char* pszName;
        FLOAT x, y, dx, dy;
        std::vector<std::string> after;
    };
    const FLOAT fColumn2 = kLeft + 2 * kW, fRow2 = kTop + 2 * kH;
    const SCase cases[] = {
        {"inside a horizontal pair", fColumn2, CellY(3), -1.0f, 0.0f, {"..A.", "KKAB", "CC.B", "DD.."}},
        {"inside a vertical pair", CellX(3), fRow2, 0.0f, 1.0f, {"..A.", "KKA.", "CC.B", ".DDB"}},
        {"between two blocks", fColumn2, CellY(1), 0.0f, 1.0f, kStart},
        {"at the corner of two blocks", kLeft + kW, fRow2, 1.0f, 0.0f, kStart},
        {"between a block and an empty cell", kLeft + kW, CellY(3), -1.0f, 0.0f, kStart},
        {"on the board's edge", kLeft, CellY(2), 1.0f, 0.0f, kStart},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Load();
        DragFrom(test.x, test.y, test.dx, test.dy);
        EXPECT_EQ(test.after, Rows());
    }
}

TEST_F(SlidingTest, TheFirstMoveOfAPressChoosesTheDirectionForTheRestOfIt)
{
    // A single cell moves both ways; a drag that starts across and then goes down stays a drag across.
    m_stage.startLayout = Layout({"S...", "....", "....", "...."}, kTargets);
    Load();
    m_level.OnPointerDown(CellX(0), CellY(0));
    m_level.OnPointerDrag(CellX(0) + 20, CellY(0) + 1, 0);
    EXPECT_EQ(-1, m_level.m_iDragCellY);
    for (int i = 1; i <= 10; ++i)
        m_level.OnPointerDrag(CellX(0) + 20, CellY(0) + 1 + 20 * i, 0);
    EXPECT_FLOAT_EQ(0.0f, m_level.m_vDragOffset.y);
    m_level.OnPointerUp(0, 0);
    EXPECT_EQ((std::vector<std::string>{"S...", "....", "....", "...."}), Rows());
    // A fresh press moves it down.
    Drag(0, 0, 0.1f, 2.0f);
    EXPECT_EQ((std::vector<std::string>{"....", "....", "S...", "...."}), Rows());
}

// The focus lost in the middle of a drag through the world (its loss heard while the window has it no more, or by
// its message alone when the window was minimized): the block settles in a cell as a release there would settle
// it, and then the game pauses; the button's release that comes during the pause moves nothing.
TEST_F(SlidingTest, AFocusLostInTheMiddleOfADragSettlesTheBlockBeforeThePause)
{
    struct SCase
    {
        const char* pszName;
        FLOAT dy; // the drag down the vertical pair A, in cells
        std::vector<std::string> after;
    };
    const SCase cases[] = {
        {"most of a cell", 0.83f, {"....", "KKAB", "CCAB", ".DD."}},
        {"less than half a cell", 0.4f, kStart},
    };
    SSharedInfos* p = m_world.Infos();
    p->m_bFocused = 1;
    for (const SCase& test : cases)
        for (const bool bMinimized : {false, true})
        {
            SCOPED_TRACE(std::string(test.pszName) + (bMinimized ? ", minimized" : ""));
            Load();
            m_world.m_iScreenState = eScreenPlay;
            m_world.m_iPendingScreenState = eScreenNone;
            FLOAT x = CellX(2), y = CellY(0);
            m_world.OnPointerDown(x, y, 0);
            p->m_bMouseDown[0] = 1;
            for (int i = 0; i < 10; ++i)
                m_world.OnPointerMove(x, y += test.dy * kH / 10, 0);
            ASSERT_NE(-1, m_level.m_iDragCellY);

            if (bMinimized)
            {
                const SWorldMessage killFocus = {nullptr, WM_KILLFOCUS, 0, 0};
                m_world.OnMessage(&killFocus);
            }
            else
                p->m_bFocused = 0;
            m_world.Update();
            EXPECT_EQ(eScreenPause, m_world.m_iPendingScreenState);
            EXPECT_EQ(test.after, Rows());
            EXPECT_EQ(-1, m_level.m_iDragCellX);
            EXPECT_EQ(-1, m_level.m_iDragCellY);
            EXPECT_FLOAT_EQ(0.0f, m_level.m_vDragOffset.y);
            EXPECT_EQ(0, m_world.m_bPointerHeld);

            m_world.ApplyPendingState();
            m_world.OnPointerMove(x, y + kH, 0);
            m_world.OnPointerUp(x, y + kH, 0);
            p->m_bMouseDown[0] = 0;
            EXPECT_EQ(test.after, Rows());
            // The focus back, in the pause (its update also makes the scene matrix of the camera: the board's
            // stays as the fixture placed it).
            p->m_bFocused = 1;
            FLOAT afScene[16];
            std::memcpy(afScene, m_world.Data()->m_matScene, sizeof(afScene));
            m_world.Update();
            std::memcpy(m_world.Data()->m_matScene, afScene, sizeof(afScene));
        }
}

TEST_F(SlidingTest, MovedCellsKeepTheirRecordsAndTheCellsTheyLeaveAreEmpty)
{
    Load();
    const SSlidingCell before = m_level.m_pCells[1 + 3 * 4];
    Drag(1, 3, -1.0f, 0.0f);
    const SSlidingCell& moved = m_level.m_pCells[0 + 3 * 4];
    EXPECT_EQ(0, moved.nColumn);
    EXPECT_EQ(3, moved.nRow);
    EXPECT_EQ(before.nPiece, moved.nPiece);
    EXPECT_EQ(before.wShape, moved.wShape);
    const SSlidingCell& left = m_level.m_pCells[2 + 3 * 4];
    EXPECT_EQ(-1, left.nPiece);
    EXPECT_EQ(-1, left.nBlock);
    EXPECT_EQ(-1, left.nColumn);
}

TEST_F(SlidingTest, KeyCellsOnEveryTargetSolveTheBoardAndLeaveWithTheReward)
{
    Load();
    Drag(1, 3, -1.0f, 0.0f); // D left
    Drag(2, 0, 0.0f, 2.0f);  // A down by two
    Drag(3, 1, 0.0f, 1.0f);  // B down
    EXPECT_FALSE(m_level.IsSolved());
    Drag(0, 1, 2.0f, 0.0f); // K right by two
    EXPECT_EQ((std::vector<std::string>{"....", "..KK", "CCAB", "DDAB"}), Rows());
    EXPECT_TRUE(m_level.IsSolved());
    EXPECT_EQ(1, m_level.m_bLeaving);
    EXPECT_EQ(0, m_level.m_bSolved);
    EXPECT_EQ(std::vector<WORD>{2}, m_pHint->m_vAdded);
    // Input waits while the key cells leave; then the board is solved.
    Drag(0, 3, 1.0f, 0.0f);
    EXPECT_EQ((std::vector<std::string>{"....", "..KK", "CCAB", "DDAB"}), Rows());
    Frames(19);
    EXPECT_EQ(0, m_level.m_bSolved);
    for (int i = 0; i < 3 && !m_level.m_bSolved; ++i)
        Frames(1);
    EXPECT_EQ(1, m_level.m_bSolved);
}

TEST_F(SlidingTest, AKeyCellThatMovesAwayLeavesNoKeyFlagBehind)
{
    // The key block starts on the targets; moved one cell left it uncovers one of them.
    m_stage.startLayout = Layout({"....", "..KK", "....", "...."}, kTargets);
    Load();
    EXPECT_TRUE(m_level.IsSolved());
    Drag(3, 1, -1.0f, 0.0f);
    EXPECT_EQ((std::vector<std::string>{"....", ".KK.", "....", "...."}), Rows());
    EXPECT_EQ(0, m_level.m_pCells[3 + 1 * 4].wFlags & SLIDING_KEY);
    EXPECT_FALSE(m_level.IsSolved());
    EXPECT_EQ(0, m_level.m_bLeaving);
}

TEST_F(SlidingTest, SolvePutsTheSolveLayoutInPlaceOnceAndForfeitsTheReward)
{
    Load();
    m_level.m_abButtons[MINIGAME_BUTTON_SOLVE] = 1;
    m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = 0;
    Drag(1, 3, -1.0f, 0.0f);
    m_pMenus->m_iNext = MINIGAME_BUTTON_SOLVE;
    EXPECT_LT(m_level.OnClick(0, 0), 0);
    EXPECT_EQ(1, m_level.m_bSolveUsed);
    EXPECT_EQ(kSolve, Rows());
    EXPECT_EQ(0, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(0, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    ASSERT_EQ(1u, m_pParticules->m_vBursts.size());
    EXPECT_FLOAT_EQ(0.95f * 1024, m_pParticules->m_vBursts[0].vAt.x);
    // Restarting now starts from the SOLVE layout too; solving it gives no hints.
    Drag(0, 1, 1.0f, 0.0f);
    m_pMenus->m_iNext = MINIGAME_BUTTON_RESTART;
    m_level.OnClick(0, 0);
    EXPECT_EQ(kSolve, Rows());
    Drag(0, 1, 2.0f, 0.0f);
    EXPECT_EQ(1, m_level.m_bLeaving);
    EXPECT_TRUE(m_pHint->m_vAdded.empty());
}

TEST_F(SlidingTest, SkipEndsTheStageAtOnceWithoutHints)
{
    m_stage.iNextLevel = 2;
    Load();
    m_pMenus->m_iNext = MINIGAME_BUTTON_SKIP;
    m_level.OnClick(0, 0);
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(0, m_level.m_bLeaving);
    EXPECT_TRUE(m_pHint->m_vAdded.empty());
    m_level.UpdateTransition();
    EXPECT_EQ(2, m_world.m_iRequestedLevel);
}

TEST_F(SlidingTest, ASolvedBoardEndsByItsNextFieldsOnceTheOverlayIsGone)
{
    struct SCase
    {
        const char* pszName;
        INT iNextStage, iNextLevel;
        INT iRequestedStage, iRequestedLevel, iMode;
    };
    const SCase cases[] = {
        {"the next stage", 0, -1, 0, 1, LEVEL_MODE_NONE},
        {"the next level", -1, 2, -1, 2, LEVEL_MODE_NONE},
        {"neither: the arrows", -1, -1, -1, -1, MINIGAME_MODE_ARROWS},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_stage.iNextStage = test.iNextStage;
        m_stage.iNextLevel = test.iNextLevel;
        Load();
        m_world.m_iRequestedLevel = m_world.m_iRequestedStage = -1;
        m_level.m_bSolved = 1;
        m_world.m_iPendingScreenState = eScreenLevelOverlay;
        m_level.UpdateTransition();
        EXPECT_EQ(-1, m_world.m_iRequestedLevel);
        m_world.m_iPendingScreenState = 0;
        m_level.UpdateTransition();
        EXPECT_EQ(test.iRequestedStage, m_world.m_iRequestedStage);
        EXPECT_EQ(test.iRequestedLevel, m_world.m_iRequestedLevel);
        EXPECT_EQ(test.iMode, m_level.m_iMode);
    }
}

TEST_F(SlidingTest, ProgressRoundTripsByteForByteAndKeepsTheSolvedFlagAsItIs)
{
    Load();
    Drag(1, 3, -1.0f, 0.0f);
    m_level.m_bSolveUsed = 0;
    m_level.m_bSolved = 1;
    m_level.m_abButtons[4] = 1;
    m_world.Data()->m_fSolveCharge = 10.0f;
    m_world.Data()->m_fSkipCharge = 20.0f;
    fixtures::CBufferStream out;
    ASSERT_EQ(0, m_level.WriteKindProgress(&out));
    EXPECT_EQ(16 * SLIDING_CELL_BYTES + 1 + 1 + SLIDING_BUTTON_COUNT + 8, out.Bytes().size());

    // The whole record, the base part first.
    fixtures::CBufferStream whole;
    ASSERT_EQ(0, m_level.WriteProgress(&whole));
    m_level.ResetBoard(1);
    m_level.m_bLeaving = 1;
    fixtures::CBufferStream in(whole.Bytes());
    ASSERT_EQ(0, m_level.ReadProgress(&in, 79));
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ((std::vector<std::string>{"..A.", "KKAB", "CC.B", "DD.."}), Rows());
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(1, m_level.m_bLeaving) << "reading leaves the leaving flag alone";
    fixtures::CBufferStream again;
    ASSERT_EQ(0, m_level.WriteProgress(&again));
    EXPECT_EQ(whole.Bytes(), again.Bytes());

    // A board still leaving is saved unsolved, and saving changes nothing live.
    m_level.m_bSolved = 0;
    fixtures::CBufferStream leaving;
    ASSERT_EQ(0, m_level.WriteKindProgress(&leaving));
    EXPECT_EQ(0, leaving.Bytes()[16 * SLIDING_CELL_BYTES + 1]);
    EXPECT_EQ(1, m_level.m_bLeaving);
    EXPECT_EQ(0, m_level.m_bSolved);
}

// A game saved while the key cells were leaving the solved board: read again, they leave and the stage ends,
// without the reward a second time.
TEST_F(SlidingTest, ABoardSavedWhileItsKeyCellsLeaveEndsItsStageOnceRead)
{
    m_stage.iNextLevel = 2;
    Load();
    Drag(1, 3, -1.0f, 0.0f);
    Drag(2, 0, 0.0f, 2.0f);
    Drag(3, 1, 0.0f, 1.0f);
    Drag(0, 1, 2.0f, 0.0f);
    ASSERT_EQ(1, m_level.m_bLeaving);
    Frames(5);
    fixtures::CBufferStream saved;
    ASSERT_EQ(0, m_level.WriteProgress(&saved));

    m_level.ResetBoard(1);
    fixtures::CBufferStream in(saved.Bytes());
    ASSERT_EQ(0, m_level.ReadProgress(&in, 79));
    EXPECT_EQ(1, m_level.m_bLeaving);
    EXPECT_EQ(0.0f, m_level.m_fTransition) << "the key cells leave from the board again";
    m_world.m_iRequestedLevel = -1;
    for (int i = 0; i < 30 && m_world.m_iRequestedLevel == -1; ++i)
        Frames(1);
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(2, m_world.m_iRequestedLevel);
    EXPECT_EQ(std::vector<WORD>{2}, m_pHint->m_vAdded) << "rewarded once, by the move that solved it";
}

TEST_F(SlidingTest, ProgressRefusesBoardsWhoseCellsDoNotFitTheStage)
{
    Load();
    fixtures::CBufferStream out;
    ASSERT_EQ(0, m_level.WriteKindProgress(&out));
    struct SCase
    {
        const char* pszName;
        size_t nCell, nField; // field offset inside the 12-byte cell
        std::vector<BYTE> bytes;
    };
    // Cell 2 holds a piece of block A.
    const SCase cases[] = {
        {"a piece whose column is not its place", 2, 0, {3, 0}},
        {"a piece whose row is not its place", 2, 2, {1, 0}},
        {"a piece beyond the picture", 2, 4, {16, 0}},
        {"a shape beyond the shapes", 2, 6, {5, 0}},
    };
    for (const SCase& test : cases)
    {
        std::vector<BYTE> bytes = out.Bytes();
        std::copy(test.bytes.begin(), test.bytes.end(), bytes.begin() + long(test.nCell * 12 + test.nField));
        fixtures::CBufferStream bad(bytes);
        EXPECT_LT(m_level.ReadKindProgress(&bad), 0) << test.pszName;
        EXPECT_EQ(kStart, Rows()) << test.pszName << ": the board stays";
    }
    fixtures::CBufferStream cut(std::vector<BYTE>(out.Bytes().begin(), out.Bytes().end() - 1));
    EXPECT_LT(m_level.ReadKindProgress(&cut), 0);
}

TEST_F(SlidingTest, LevelFilePartRoundTripsAndRefusesBadStages)
{
    SSlidingLevelFile file;
    file.dwFrameTexture = 1;
    file.dwAreaPart = 2;
    m_stage.strTexture = "textures/sliding_blocks.png";
    m_stage.dwExitDirection = SLIDING_EXIT_RIGHT;
    m_stage.dwSolveExitDirection = SLIDING_EXIT_UP;
    m_stage.iNextLevel = 3;
    file.stages = {m_stage};
    fixtures::CBufferStream out;
    ASSERT_TRUE(WriteSlidingPart(&out, file));
    fixtures::CBufferStream in(out.Bytes());
    ASSERT_EQ(0, m_level.ReadSlidingPart(&in));
    EXPECT_EQ(0u, in.BytesLeft());
    const SSlidingStage* p = static_cast<SSlidingStage*>(m_level.GetStage(0));
    EXPECT_EQ(2u, m_level.m_dwAreaPart);
    ASSERT_EQ(5, p->wShapeCount);
    EXPECT_EQ(-1, p->pShapes[kPairRight].pOffsets[0].nColumn);
    EXPECT_EQ(SLIDING_MOVES_VERTICAL, p->pShapes[kPairBottom].byMoveFlags);
    EXPECT_EQ(SLIDING_EXIT_UP, p->dwSolveExitDirection);
    EXPECT_EQ(0, std::memcmp(p->pStartLayout, m_stage.startLayout.data(), 16 * sizeof(SSlidingCell)));
    EXPECT_EQ(SLIDING_TARGET, p->pSolveLayout[2 + 4].wFlags & SLIDING_TARGET);
    EXPECT_STREQ("textures/sliding_blocks.png", p->szTexture);

    struct SCase
    {
        const char* pszName;
        void (*pfSpoil)(SSlidingStageFile*);
    };
    const SCase cases[] = {
        {"a picture of no column", [](SSlidingStageFile* s) { s->wPictureColumns = 0; }},
        {"a board of no row",
         [](SSlidingStageFile* s)
         {
             s->wBoardRows = 0;
             s->startLayout.clear();
             s->solveLayout.clear();
         }},
        {"a cell away from its place", [](SSlidingStageFile* s) { s->startLayout[2].nColumn = 1; }},
        {"a shape beyond the shapes", [](SSlidingStageFile* s) { s->solveLayout[4].wShape = 5; }},
        {"a piece beyond the picture", [](SSlidingStageFile* s) { s->startLayout[2].nPiece = 16; }},
        {"a next stage beyond the stages", [](SSlidingStageFile* s) { s->iNextStage = 1; }},
        {"a next level beyond the levels", [](SSlidingStageFile* s) { s->iNextLevel = 4; }},
    };
    for (const SCase& test : cases)
    {
        SSlidingLevelFile bad = file;
        test.pfSpoil(&bad.stages[0]);
        fixtures::CBufferStream badOut;
        ASSERT_TRUE(WriteSlidingPart(&badOut, bad)) << test.pszName;
        fixtures::CBufferStream badIn(badOut.Bytes());
        EXPECT_LT(m_level.ReadSlidingPart(&badIn), 0) << test.pszName;
    }
    // Counts beyond what the file holds fail before anything is sized by them.
    std::vector<BYTE> bytes = out.Bytes();
    const size_t nShapeCount = 8 + 4 + 16 * 2;
    bytes[nShapeCount] = bytes[nShapeCount + 1] = 0xFF;
    fixtures::CBufferStream huge(std::vector<BYTE>(bytes.begin(), bytes.begin() + long(nShapeCount) + 40));
    EXPECT_LT(m_level.ReadSlidingPart(&huge), 0);
    for (size_t n : {size_t(0), size_t(9), out.Bytes().size() - 1})
    {
        fixtures::CBufferStream cut(std::vector<BYTE>(out.Bytes().begin(), out.Bytes().begin() + long(n)));
        EXPECT_LT(m_level.ReadSlidingPart(&cut), 0) << n;
    }
}

TEST_F(SlidingTest, AWholeLevelFileReadsThroughTheBasePartAndTheSlidingPart)
{
    SSlidingLevelFile file;
    file.dwAreaPart = 1;
    file.stages = {m_stage};
    const std::vector<BYTE> bytes =
        LevelFileBytes({scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)}, 1,
                       [&](CStream* s) { return WriteSlidingPart(s, file); });
    CRecordedLevel<CSlidingLevel> level(m_world.Infos(), 1);
    fixtures::CBufferStream in(bytes);
    ASSERT_EQ(0, level.ReadDefinition(&in)) << level.GetReadError();
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ(1u, level.m_dwAreaPart);
    EXPECT_EQ(4, static_cast<SSlidingStage*>(level.GetStage(0))->wBoardRows);
    fixtures::CBufferStream cut(std::vector<BYTE>(bytes.begin(), bytes.end() - 3));
    CRecordedLevel<CSlidingLevel> other(m_world.Infos(), 1);
    EXPECT_LT(other.ReadDefinition(&cut), 0);
    EXPECT_STRNE("", other.GetReadError());
}

TEST_F(SlidingTest, PiecesAreBuiltOverTheBoardAreaAndDrawnAtTheirCells)
{
    SSlidingLevelFile file;
    file.dwAreaPart = 1;
    file.stages = {m_stage};
    CDrawnLevel<CSlidingLevel> drawn(&m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
                                     {{0, 0, 1024, 768}, {312, 144, 712, 544}}, 1,
                                     [&](CStream* s) { return WriteSlidingPart(s, file); });
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    CSlidingLevel& level = drawn.m_level;
    level.ResetBoard(1);
    ASSERT_EQ(0, level.BuildPieces());
    EXPECT_FLOAT_EQ(100.0f, level.m_fCellWidth);
    EXPECT_FLOAT_EQ(100.0f, level.m_fCellHeight);
    EXPECT_FLOAT_EQ(312.0f, level.m_fOriginX);
    EXPECT_EQ(16u, level.m_pPieces->m_dwPartCount);

    // Meshes: the scene 0, collision 1, pieces 2. Columns from the left, each from the top; pieces numbered in
    // cell order of the layout.
    CTracingEngine& engine = drawn.m_engine;
    level.Render();
    EXPECT_EQ(std::vector<int>{0}, engine.Parts(0)) << "only the background part under the pieces";
    EXPECT_EQ((std::vector<int>{1, 5, 2, 6, 8, 0, 3, 9, 4, 7}), engine.Parts(2));
    const SDrawn first = engine.Drawn(2)[0];
    EXPECT_FLOAT_EQ(312.0f + 50.0f + 10.0f, first.fX);
    EXPECT_FLOAT_EQ(144.0f + 100.0f + 50.0f + 20.0f, first.fY);

    // Leaving, the key cells move out to the right and fade; once solved they are gone.
    engine.m_vDrawn.clear();
    level.m_bLeaving = 1;
    level.m_fTransition = 0.5f;
    level.Render();
    const SDrawn key = engine.Drawn(2)[0];
    EXPECT_FLOAT_EQ(first.fX + 50.0f, key.fX);
    EXPECT_EQ(0x7FFFFFFFu, key.dwColor);
    engine.m_vDrawn.clear();
    level.m_bSolved = 1;
    level.Render();
    EXPECT_EQ((std::vector<int>{5, 6, 8, 0, 3, 9, 4, 7}), engine.Parts(2));
}

TEST_F(SlidingTest, OnlyTheStarPageIsSkipped)
{
    std::vector<int> shown;
    for (int page = m_level.GetFirstTutorialPage(); page <= m_level.GetLastTutorialPage(); ++page)
        if (!m_level.IsTutorialPageSkipped(page))
            shown.push_back(page);
    EXPECT_EQ((std::vector<int>{31, 33, 34, 35}), shown);
}
