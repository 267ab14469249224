// The JIGSAW level: shuffles, the completion test, tools and clicks, drags, charges, the level-file part and
// the progress record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/BufferStream.h"
#include "engine/core/Random.h"
#include "frontend/Menus.h"
#include "game/FlowWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/ObjectKinds.h"
#include "game/levels/MiniGameDoubles.h"
#include "game/scene/SceneObjectsElement.h"

namespace
{
using minigames::CCountingHint;
using minigames::CPickMenus;

// Cells of 100 x 80 with the grid's top-left corner at (110, 70) on screen (origin 100, 50 plus the scene's
// translation 10, 20).
constexpr FLOAT kW = 100.0f, kH = 80.0f, kLeft = 110.0f, kTop = 70.0f;

// The fixture drives one level directly: Stage() describes the grid, Shuffle() lays out its cells,
// and the tests then call the click, pointer and Update methods in place of the game's loop. The
// menus and the hints are doubles, so a test can script which button is picked and read which
// hints were awarded.
class JigsawTest : public ::testing::Test
{
protected:
    // m_level takes its infos from m_world, which works because m_world is declared first and so
    // is already constructed here.
    JigsawTest() : m_level(m_world.Infos(), 0)
    {
        m_world.UseLevels({&m_level}, 0);
        m_pMenus = m_world.Own(&m_world.m_pMenus, new CPickMenus(m_world.Infos()));
        m_pHint = m_world.Own(&m_world.m_pHint, new CCountingHint(m_world.Infos()));
        InitRandom(m_world.Infos(), 12345);
        // The scene matrix is the identity with a translation of (10, 20). With the origin (100,
        // 50) set below, the grid's corner lands at (110, 70), the values of kLeft and kTop;
        // change one and the others must follow.
        float* m = m_world.Data()->m_matScene;
        std::fill(m, m + 16, 0.0f);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = 10.0f;
        m[13] = 20.0f;
        m_level.m_fCellWidth = kW;
        m_level.m_fCellHeight = kH;
        m_level.m_fOriginX = 100.0f;
        m_level.m_fOriginY = 50.0f;
    }

    // Describes stage 0 and returns it without touching the cells, so Shuffle() has to follow
    // before a test reads or sets pieces. nHole is the number of the empty piece, with -1 for
    // none; byMoves of 0 makes Shuffle(1) leave the pieces at home, which many tests use as a
    // known start.
    SJigsawStage* Stage(BYTE byColumns, BYTE byRows, WORD wFlags, SHORT nHole = -1, BYTE byMoves = 20)
    {
        // The table tests call Stage() many times on the same level, so the stage is allocated on
        // the first call and described anew on the later ones.
        if (!m_level.m_pStages)
        {
            m_level.AllocStages(1);
            m_level.m_dwStageCount = 1;
        }
        SJigsawStage* p = static_cast<SJigsawStage*>(m_level.GetStage(0));
        // The masks belong to the previous description and may have another length, so they are
        // freed before the new ones are allocated at the new size. The parentheses of the new
        // expressions zero them: no line is masked.
        delete[] p->pbyColumnMask;
        delete[] p->pbyRowMask;
        p->byColumns = byColumns;
        p->byRows = byRows;
        p->pbyColumnMask = new BYTE[byColumns]();
        p->pbyRowMask = new BYTE[byRows]();
        p->wFlags = wFlags;
        p->nHolePiece = nHole;
        p->byShuffleMoves = byMoves;
        // With neither a next stage nor a next level, a solved stage ends in the arrow mode, as
        // the skip test expects.
        p->iNextStage = p->iNextLevel = -1;
        p->nMoveSound = p->nSolvedSound = -1;
        return p;
    }

    // Cells as a list of piece numbers.
    std::vector<int> Pieces()
    {
        std::vector<int> v;
        for (DWORD i = 0; i < m_level.m_dwCellCount; ++i)
            v.push_back(m_level.m_pCells[i].wPiece);
        return v;
    }
    // Overwrites the cells from the first on and zeroes their other fields, which also clears
    // turns and flips left by an earlier case. It does not allocate: Shuffle() must already have
    // made at least as many cells as there are pieces in the list.
    void SetPieces(const std::vector<int>& pieces)
    {
        for (size_t i = 0; i < pieces.size(); ++i)
            m_level.m_pCells[i] = {WORD(pieces[i]), 0, 0, 0, 0};
    }
    // The centre of a cell on screen, well away from the borders, which count as misses. Column 2
    // gives 110 + 200 + 50 = 360 and row 1 gives 70 + 80 + 40 = 190.
    static FLOAT CellX(int c) { return kLeft + kW * c + kW / 2; }
    static FLOAT CellY(int r) { return kTop + kH * r + kH / 2; }
    // Scripts the button that the menus report, then clicks on a cell. The level handles both in
    // one call: with a tool button given, the tool changes and then already works on the cell
    // under the pointer.
    void Click(int c, int r, INT iButton = SCREEN_BUTTON_NONE)
    {
        m_pMenus->m_iNext = iButton;
        m_level.OnClick(CellX(c), CellY(r));
    }
    // Runs frames until the animation ends. The limit of ten keeps an animation that does not end
    // from hanging the run; the checks that follow would fail instead.
    void FinishAnimation()
    {
        for (int i = 0; i < 10 && m_level.m_iAnimation != JIGSAW_ANIM_NONE; ++i)
            m_level.Update();
    }
    // Press on a cell, drag by (dx, dy) in steps of a tenth, release.
    void Drag(int c, int r, FLOAT dx, FLOAT dy)
    {
        // The pointer starts at the cell's centre and goes in ten steps, so the level has to add
        // up a path and not just compare two points. The release is at the last point of the path.
        FLOAT x = CellX(c), y = CellY(r);
        m_level.OnPointerDown(x, y);
        for (int i = 0; i < 10; ++i)
        {
            x += dx / 10;
            y += dy / 10;
            m_level.OnPointerDrag(x, y, 0);
        }
        m_level.OnPointerUp(x, y);
    }

    // Declared before the level, so it is constructed first and destroyed last; the level holds
    // the infos of this world for its whole life.
    CFlowWorld m_world;
    CJigsawLevel m_level;
    // The doubles the constructor installs in the world, kept here under their own types so tests
    // can reach the scripted button and the recorded hints. The fixture does not delete them.
    CPickMenus* m_pMenus;
    CCountingHint* m_pHint;
};

// True if the list holds each number from 0 to its size less one exactly once. It sorts its own
// copy: {2, 0, 1} becomes {0, 1, 2} and passes, while {0, 0, 2} fails at index 1. An empty list
// passes.
bool IsPermutation(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != int(i))
            return false;
    return true;
}
} // namespace

// Each kind of stage is shuffled with four seeds on the same level, so the grid is also resized
// from case to case. Whatever the seed, the result must be unsolved and must hold the same pieces.
TEST_F(JigsawTest, ShufflesKeepThePiecesAndUseOnlyTheStagesTools)
{
    struct SCase
    {
        const char* pszName;
        BYTE byColumns, byRows;
        WORD wFlags;
        SHORT nHole;
    };
    // The empty piece is the last of twelve in the first case and the first in the second, so both
    // ends of the numbering are used. Line shifts need no empty piece, hence the -1 there.
    const SCase cases[] = {
        {"slide into the empty cell", 4, 3, JIGSAW_SLIDE | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, 11},
        {"slide, rows only", 4, 3, JIGSAW_SLIDE | JIGSAW_HORIZONTAL, 0},
        {"shift lines", 3, 3, JIGSAW_SLIDE | JIGSAW_SHIFT_LINES | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, -1},
        {"swap", 3, 2, JIGSAW_SWAP, -1},
        {"rotate", 2, 2, JIGSAW_ROTATE, -1},
        {"flip", 2, 2, JIGSAW_FLIP, -1},
        {"all tools", 4, 4, 0x7F, -1},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        for (DWORD seed : {1u, 2u, 3u, 99u})
        {
            // Seeding before each shuffle makes a failing case repeatable by itself, whatever ran
            // before it.
            InitRandom(m_world.Infos(), seed);
            const SJigsawStage* p = Stage(test.byColumns, test.byRows, test.wFlags, test.nHole);
            m_level.Shuffle(1);
            ASSERT_EQ(DWORD(p->byColumns * p->byRows), m_level.m_dwCellCount);
            EXPECT_FALSE(m_level.IsSolved());
            EXPECT_TRUE(IsPermutation(Pieces()));
            // Gathered over the whole board, because a shuffle may leave single cells untouched.
            bool bTurned = false, bFlipped = false, bMoved = false;
            for (DWORD i = 0; i < m_level.m_dwCellCount; ++i)
            {
                const SJigsawCell& c = m_level.m_pCells[i];
                EXPECT_LT(c.byTurns, 4);
                bTurned |= c.byTurns != 0;
                bFlipped |= c.bFlipped != 0;
                bMoved |= c.wPiece != i;
            }
            // These checks go one way: a turned piece is an error on a stage without the rotate
            // flag, but a stage with the flag need not show one. A stage with several tools may by
            // chance shuffle with just some of them.
            EXPECT_TRUE(!bTurned || (test.wFlags & JIGSAW_ROTATE));
            EXPECT_TRUE(!bFlipped || (test.wFlags & JIGSAW_FLIP));
            EXPECT_TRUE(!bMoved || (test.wFlags & (JIGSAW_SLIDE | JIGSAW_SWAP)));
            // Piece and cell numbers run along the rows, so dividing by the column count gives the
            // row. In the grid of four columns, cell 6 is in row 1 and may hold pieces 4 to 7.
            if (test.wFlags == (JIGSAW_SLIDE | JIGSAW_HORIZONTAL))
            {
                // Sliding along the rows keeps every piece in its row.
                for (DWORD i = 0; i < m_level.m_dwCellCount; ++i)
                    EXPECT_EQ(i / p->byColumns, DWORD(m_level.m_pCells[i].wPiece / p->byColumns));
            }
        }
    }
}

// A shuffle that repeats until the board is unsolved would loop forever on these stages. It has to
// give up and leave the picture whole.
TEST_F(JigsawTest, StagesThatAllowNoMoveStartUnshuffledAndTheShuffleEnds)
{
    struct SCase
    {
        const char* pszName;
        BYTE byColumns, byRows;
        WORD wFlags;
        SHORT nHole;
        BYTE byMoves;
    };
    // Each case removes one thing a move needs: a tool, an empty cell, a direction, a neighbour, a
    // second cell, or the moves themselves. The last has moves but an even number of them: {0, 1}
    // becomes {1, 0} and then {0, 1} again.
    const SCase cases[] = {
        {"no flags", 3, 3, 0, -1, 20},
        {"slide without an empty cell", 3, 3, JIGSAW_SLIDE | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, -1, 20},
        {"slide without a direction", 3, 3, JIGSAW_SLIDE, 4, 20},
        {"one cell with an empty cell", 1, 1, JIGSAW_SLIDE | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, 0, 20},
        {"swap with one cell", 1, 1, JIGSAW_SWAP, -1, 20},
        {"no moves", 3, 3, JIGSAW_ROTATE, -1, 0},
        // Two swaps of the only pair always end solved: the repeated series must stop.
        {"a series that always ends solved", 2, 1, JIGSAW_SWAP, -1, 2},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Stage(test.byColumns, test.byRows, test.wFlags, test.nHole, test.byMoves);
        m_level.Shuffle(1);
        EXPECT_TRUE(m_level.IsSolved());
        // IsSolved() looks at the cells, whereas m_bSolved records that the stage was completed. A
        // whole picture straight after a shuffle must not count as completed, or the stage would
        // end before play.
        EXPECT_EQ(0, m_level.m_bSolved);
    }
}

// The argument of Shuffle() decides whether the buttons of the solve and skip charges are reset as
// well. The test sets the solve button by hand so that keeping it and clearing it can be told
// apart.
TEST_F(JigsawTest, ShuffleShowsTheFirstToolActiveAndTheOthersInactive)
{
    Stage(3, 3, JIGSAW_SLIDE | JIGSAW_SWAP | JIGSAW_FLIP | JIGSAW_HORIZONTAL, 8);
    m_level.m_abButtons[MINIGAME_BUTTON_SOLVE] = 1;
    m_level.Shuffle(0);
    // Without the reset the charge buttons stay as they were.
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    m_level.Shuffle(1);
    // One byte for each button in the order of the button constants, compared as a block. Adding
    // or moving a constant means changing this row too.
    const BYTE expected[JIGSAW_BUTTON_COUNT] = {1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(expected, m_level.m_abButtons, sizeof(expected)));
    // Swap comes before slide when a stage has both; the test of turns, flips and slides shows
    // slide taking its place where swap is missing. Zooming is refused with swap active here and
    // allowed with slide there.
    EXPECT_EQ(JIGSAW_BUTTON_SWAP, m_level.GetActiveTool());
    EXPECT_FALSE(m_level.CanZoom());
}

// Piece 3 is the empty one and its home is cell 3, so the test of a cell's turn, flip and piece is
// skipped there. The cases show how far that exception goes.
TEST_F(JigsawTest, IsSolvedSkipsTheEmptyCellsHomeAndSeesTurnsAndFlips)
{
    Stage(2, 2, JIGSAW_ROTATE, 3, 0);
    m_level.Shuffle(1);
    struct SCase
    {
        const char* pszName;
        std::vector<int> pieces;
        int iCell;
        BYTE bFlipped, byTurns;
        bool bSolved;
    };
    // An iCell of -1 changes no cell's turn or flip. In the last case cell 3 is skipped although
    // it holds piece 2, but cell 2 holds piece 3, so the board is still found unsolved: an
    // exchange with the empty piece cannot hide.
    const SCase cases[] = {
        {"home", {0, 1, 2, 3}, -1, 0, 0, true},
        {"a piece turned", {0, 1, 2, 3}, 1, 0, 2, false},
        {"a piece flipped", {0, 1, 2, 3}, 2, 1, 0, false},
        {"the empty cell's own home cell is not tested", {0, 1, 2, 3}, 3, 1, 1, true},
        {"two pieces exchanged", {1, 0, 2, 3}, -1, 0, 0, false},
        {"the empty piece away from home", {0, 1, 3, 2}, -1, 0, 0, false},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        // This also undoes the turn or flip that the previous case gave to a cell.
        SetPieces(test.pieces);
        if (test.iCell >= 0)
        {
            m_level.m_pCells[test.iCell].bFlipped = test.bFlipped;
            m_level.m_pCells[test.iCell].byTurns = test.byTurns;
        }
        EXPECT_EQ(test.bSolved, m_level.IsSolved());
    }
}

// Both borders of a cell are outside it, so a point on a line shared by two cells hits neither of
// them.
TEST_F(JigsawTest, CellsAreHitStrictlyInsideTheirBorders)
{
    Stage(3, 2, JIGSAW_SWAP);
    m_level.Shuffle(1);
    struct SCase
    {
        FLOAT fX, fY;
        bool bHit;
        INT iColumn, iRow;
    };
    // The columns have borders at x = 110, 210, 310 and 410, the rows at y = 70, 150 and 230. So x
    // = 210 misses, while (211, 151) is in column 1 of row 1 and (409, 229) is in the last cell.
    const SCase cases[] = {
        {kLeft + 1, kTop + 1, true, 0, 0},
        {kLeft, kTop + 1, false, 0, 0},
        {kLeft + kW, kTop + 1, false, 0, 0},
        {kLeft + kW + 1, kTop + kH + 1, true, 1, 1},
        {kLeft + 3 * kW - 1, kTop + 2 * kH - 1, true, 2, 1},
        {kLeft + 3 * kW, kTop + 10, false, 0, 0},
        {kLeft + 10, kTop + 2 * kH, false, 0, 0},
    };
    for (const SCase& test : cases)
    {
        // The outputs are compared after a hit only; what a miss leaves in them is not laid down
        // here.
        INT c = -1, r = -1;
        EXPECT_EQ(test.bHit, m_level.HitCell(test.fX, test.fY, &c, &r)) << test.fX << ", " << test.fY;
        if (test.bHit)
        {
            EXPECT_EQ(test.iColumn, c);
            EXPECT_EQ(test.iRow, r);
        }
    }
}

TEST_F(JigsawTest, SwapToolSelectsThenSwapsAndAClickOnTheSelectionOrAToolClearsIt)
{
    Stage(3, 1, JIGSAW_SWAP | JIGSAW_ROTATE, -1, 0);
    m_level.Shuffle(1);
    // One exchange away from home: swapping cells 0 and 1 completes the picture.
    SetPieces({1, 0, 2});
    Click(0, 0);
    EXPECT_EQ(0, m_level.m_nSelectedCell);
    Click(0, 0);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);

    Click(0, 0);
    // The pieces change places in the click itself and the animation just shows it afterwards. The
    // board is therefore already whole on the next line, but the stage is marked solved only when
    // the animation ends.
    Click(1, 0);
    EXPECT_EQ(JIGSAW_ANIM_SWAP, m_level.m_iAnimation);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Pieces());
    // Input waits for the animation; its end finds the picture whole and awards the hints.
    Click(2, 0);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);
    FinishAnimation();
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(eScreenLevelOverlay, m_world.m_iPendingScreenState);
    // One award of 0 hints, since Stage() sets no reward. That differs from the empty list of the
    // skip test, where no award is made.
    EXPECT_EQ(std::vector<WORD>{0}, m_pHint->m_vAdded);

    // A tool change drops the selection.
    m_level.m_bSolved = 0;
    Click(2, 0);
    EXPECT_EQ(2, m_level.m_nSelectedCell);
    Click(0, 0, JIGSAW_BUTTON_ROTATE + 1);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);
    EXPECT_EQ(JIGSAW_BUTTON_ROTATE, m_level.GetActiveTool());
    // The button after a tool's own is its inactive form, so this one shows that swap is still
    // offered but no longer chosen. Tests also pick a tool by that second button, hence the + 1 in
    // their clicks.
    EXPECT_EQ(1, m_level.m_abButtons[JIGSAW_BUTTON_SWAP + 1]);
}

// Follows one board through three tools. Slides and turns start an animation, while a flip takes
// effect at once without one.
TEST_F(JigsawTest, ClicksTurnFlipAndSlideAndTheEmptyCellRefuses)
{
    Stage(2, 2, JIGSAW_SLIDE | JIGSAW_VERTICAL | JIGSAW_HORIZONTAL | JIGSAW_ROTATE | JIGSAW_FLIP, 3, 0);
    m_level.Shuffle(1);
    // Swap is missing, so slide comes first.
    ASSERT_EQ(JIGSAW_BUTTON_SLIDE, m_level.GetActiveTool());
    EXPECT_TRUE(m_level.CanZoom());
    // The empty piece 3 is in cell 1, the top right. Piece 1 lies right below it and can slide up;
    // cell 2, at the bottom left, touches only cells 0 and 3 and has nowhere to go. OnClick() is
    // called directly here to see its result.
    SetPieces({0, 3, 2, 1});
    EXPECT_LT(m_level.OnClick(CellX(1), CellY(0)), 0) << "the empty cell";
    EXPECT_LT(m_level.OnClick(CellX(0), CellY(1)), 0) << "no empty cell beside it";
    EXPECT_EQ(0, m_level.OnClick(CellX(1), CellY(1)));
    EXPECT_EQ(JIGSAW_ANIM_SLIDE, m_level.m_iAnimation);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Pieces());
    FinishAnimation();
    EXPECT_EQ(1, m_level.m_bSolved);

    // One click picks the rotate tool and turns cell 0 by one step. It is accepted although the
    // stage was just marked solved: the arrow mode, not that mark, closes the board.
    Click(0, 0, JIGSAW_BUTTON_ROTATE + 1);
    EXPECT_EQ(JIGSAW_ANIM_TURN, m_level.m_iAnimation);
    EXPECT_EQ(1, m_level.m_pCells[0].byTurns);
    FinishAnimation();
    EXPECT_FALSE(m_level.IsSolved());

    Click(0, 0, JIGSAW_BUTTON_FLIP + 1);
    EXPECT_EQ(JIGSAW_ANIM_NONE, m_level.m_iAnimation);
    EXPECT_EQ(1, m_level.m_pCells[0].bFlipped);
}

TEST_F(JigsawTest, SkipSolvesWithoutHintsAndShowsTheSolution)
{
    Stage(3, 3, JIGSAW_ROTATE);
    // A reward is set so that an award made by mistake would show up in the recorded hints.
    static_cast<SJigsawStage*>(m_level.GetStage(0))->wHintReward = 2;
    m_level.Shuffle(1);
    ASSERT_FALSE(m_level.IsSolved());
    m_pMenus->m_iNext = MINIGAME_BUTTON_SKIP;
    // The point (0, 0) is outside the grid, so the button alone has an effect.
    m_level.OnClick(0, 0);
    EXPECT_TRUE(m_level.IsSolved());
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(eScreenLevelOverlay, m_world.m_iPendingScreenState);
    EXPECT_TRUE(m_pHint->m_vAdded.empty());

    // The shared end waits for the overlay, then leads on.
    EXPECT_EQ(0, m_level.UpdateTransition());
    EXPECT_EQ(LEVEL_MODE_NONE, m_level.m_iMode);
    m_world.m_iPendingScreenState = 0;
    m_level.UpdateTransition();
    EXPECT_EQ(MINIGAME_MODE_ARROWS, m_level.m_iMode);
    EXPECT_LT(m_level.OnClick(CellX(0), CellY(0)), 0);
}

TEST_F(JigsawTest, SolveStaysChargedAfterUseAndANewStageChargesBothAgain)
{
    Stage(3, 3, JIGSAW_ROTATE);
    // The two charges have different lengths so they can be told apart: after three frames solve
    // is ready while skip still needs two.
    m_world.Data()->m_fSolveChargeFrames = 3.0f;
    m_world.Data()->m_fSkipChargeFrames = 5.0f;
    m_level.EnterStage(STAGE_ENTER_NEW);
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    for (int i = 0; i < 3; ++i)
        m_level.Update();
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SKIP_CHARGING]);

    m_pMenus->m_iNext = MINIGAME_BUTTON_SOLVE;
    m_level.OnClick(0, 0);
    EXPECT_EQ(eScreenLevelOverlay, m_world.m_iPendingScreenState);
    // Restarting the stage must not take the charged button away. The charge counts down to 0, so
    // 0 means ready, and the Update() gives a wrongly restarted charge a chance to show.
    m_pMenus->m_iNext = MINIGAME_BUTTON_RESTART;
    m_level.OnClick(0, 0);
    m_level.Update();
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(0.0f, m_world.Data()->m_fSolveCharge);

    // Entering a stage as new refills both charges to their full lengths, 3 and 5, and puts solve
    // back to charging.
    m_level.EnterStage(STAGE_ENTER_NEW);
    EXPECT_EQ(0, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    EXPECT_EQ(3.0f, m_world.Data()->m_fSolveCharge);
    EXPECT_EQ(5.0f, m_world.Data()->m_fSkipCharge);
}

// A released line moves by the nearest whole number of cells, and the pieces pushed out at one end
// come in at the other.
TEST_F(JigsawTest, ShiftDragsMoveTheLineByTheirWholeCells)
{
    // A 5 x 5 grid: row drags run along row 1, column drags along column 1.
    auto Line = [](bool bRow, std::vector<int> line)
    {
        std::vector<int> v(25);
        for (int i = 0; i < 25; ++i)
            v[i] = i;
        for (int k = 0; k < 5; ++k)
            v[bRow ? 5 + k : 1 + 5 * k] = line[k];
        return v;
    };
    struct SCase
    {
        const char* pszName;
        int iColumn, iRow;
        FLOAT fDx, fDy;
        std::vector<int> expected;
    };
    // 2.6 cells right rounds to 3, so {5, 6, 7, 8, 9} becomes {7, 8, 9, 5, 6}. Exactly half a cell
    // rounds back: 1.5 left moves by 1 and 1.51 by 2. The ten steps of 15 pixels are exact in a
    // float, so the drag of 1.5 really ends on the half.
    const SCase cases[] = {
        {"under half a cell", 1, 1, 0.45f * kW, 0.0f, Line(true, {5, 6, 7, 8, 9})},
        {"2.6 cells right", 0, 1, 2.6f * kW, 0.0f, Line(true, {7, 8, 9, 5, 6})},
        {"exactly 1.5 cells left", 4, 1, -1.5f * kW, 0.0f, Line(true, {6, 7, 8, 9, 5})},
        {"1.51 cells left", 4, 1, -1.51f * kW, 0.0f, Line(true, {7, 8, 9, 5, 6})},
        {"one cell down", 1, 0, 0.0f, 1.0f * kH, Line(false, {21, 1, 6, 11, 16})},
        {"0.9 cells up", 1, 4, 0.0f, -0.9f * kH, Line(false, {6, 11, 16, 21, 1})},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        Stage(5, 5, JIGSAW_SLIDE | JIGSAW_SHIFT_LINES | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, -1, 0);
        // With no shuffle moves this puts the pieces home again, so no case starts from the board
        // of the previous one.
        m_level.Shuffle(1);
        Drag(test.iColumn, test.iRow, test.fDx, test.fDy);
        EXPECT_EQ(test.expected, Pieces());
        // The release has to clear the drag, or the next frame would still draw the column as
        // shifted.
        EXPECT_EQ(-1, m_level.m_iDragColumn);
        EXPECT_EQ(0.0f, m_level.m_vDragOffset.x);
    }
    // A drag that passes back over its start keeps following the pointer: half a cell out, back to the start,
    // then 1.2 cells the other way.
    for (const bool bRow : {true, false})
    {
        SCOPED_TRACE(bRow ? "row" : "column");
        Stage(5, 5, JIGSAW_SLIDE | JIGSAW_SHIFT_LINES | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, -1, 0);
        m_level.Shuffle(1);
        const FLOAT fCell = bRow ? kW : kH;
        FLOAT x = CellX(1), y = CellY(1);
        m_level.OnPointerDown(x, y);
        // The fourth step brings the offset to exactly zero, where a drag could lose the line it
        // had taken. The steps add up to -1.2 cells, which rounds to one cell left or up.
        for (const FLOAT fStep : {0.25f, 0.25f, -0.25f, -0.25f, -0.6f, -0.6f})
        {
            (bRow ? x : y) += fStep * fCell;
            m_level.OnPointerDrag(x, y, 0);
        }
        m_level.OnPointerUp(x, y);
        EXPECT_EQ(bRow ? Line(true, {6, 7, 8, 9, 5}) : Line(false, {6, 11, 16, 21, 1}), Pieces());
    }
}

// Here a drag does not wrap: the cells between the pressed one and the empty one move together by
// one cell.
TEST_F(JigsawTest, SlideDragsPushTheLineIntoTheEmptyCellOnlyInItsDirection)
{
    // Row 0 holds the empty piece 0 at the left; the press is on cell (2, 0).
    Stage(3, 2, JIGSAW_SLIDE | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL, 0, 0);
    m_level.Shuffle(1);
    SetPieces({0, 1, 2, 3, 4, 5});
    m_level.OnPointerDown(CellX(2), CellY(0));
    // The press marks the cells that can move with the direction they may take. Cells 1 and 2 lie
    // on the way to the empty cell 0; cell 3 is in the other row and gets no mark.
    EXPECT_EQ(DRAG_LEFT, m_level.m_pCells[1].byDragDirections);
    EXPECT_EQ(DRAG_LEFT, m_level.m_pCells[2].byDragDirections);
    EXPECT_EQ(0, m_level.m_pCells[3].byDragDirections);
    // Offsets stay within one cell.
    for (int i = 1; i <= 10; ++i)
        m_level.OnPointerDrag(CellX(2) - 0.3f * kW * i, CellY(0), 0);
    EXPECT_FLOAT_EQ(-kW, m_level.m_vDragOffset.x);
    m_level.OnPointerUp(0, 0);
    // Pieces 1 and 2 each move one cell left and the empty piece takes the pressed cell, 2.
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3, 4, 5}), Pieces());

    // A drag away from the empty cell carries no bit and moves nothing.
    SetPieces({0, 1, 2, 3, 4, 5});
    Drag(2, 0, 0.9f * kW, 0.0f);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), Pieces());
    // The same along a column: piece 3 goes up into cell 0 and leaves the empty piece in cell 3.
    // Nine tenths of a cell are enough.
    Drag(0, 1, 0.0f, -0.9f * kH);
    EXPECT_EQ((std::vector<int>{3, 1, 2, 0, 4, 5}), Pieces());
}

// The states are set by hand to test the two refusals apart: the animation is cleared before the
// arrow mode is set, so the second click can be refused for the mode alone.
TEST_F(JigsawTest, NothingReachesTheBoardWhileAPieceMovesOrInArrowMode)
{
    Stage(2, 1, JIGSAW_SWAP, -1, 0);
    m_level.Shuffle(1);
    m_level.m_iAnimation = JIGSAW_ANIM_SWAP;
    EXPECT_LT(m_level.OnClick(CellX(0), CellY(0)), 0);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);
    m_level.m_iAnimation = JIGSAW_ANIM_NONE;
    m_level.m_iMode = MINIGAME_MODE_ARROWS;
    EXPECT_LT(m_level.OnClick(CellX(0), CellY(0)), 0);
    EXPECT_EQ(-1, m_level.m_nSelectedCell);
}

// The area part is 400 by 400 pixels, so four columns and four rows give cells of 100 by 100 whose
// origin is the part's top-left corner. Masking column 1 affects the drawn solution but not the
// number of pieces built.
TEST_F(JigsawTest, PiecesAreBuiltOverTheAreaAndDrawnBetweenTheBackgroundAndTheFrame)
{
    SJigsawStageFile stage;
    stage.byColumns = stage.byRows = 4;
    stage.columnMask = {0, 1, 0, 0};
    SJigsawLevelFile file;
    file.dwAreaPart = 1;
    file.stages = {stage};
    minigames::CDrawnLevel<CJigsawLevel> drawn(
        &m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
        {{0, 0, 1024, 768}, {312, 144, 712, 544}}, 1, [&](CStream* s) { return WriteJigsawPart(s, file); });
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    CJigsawLevel& level = drawn.m_level;
    level.Shuffle(1);
    ASSERT_EQ(0, level.BuildPieces());
    EXPECT_FLOAT_EQ(100.0f, level.m_fCellWidth);
    EXPECT_FLOAT_EQ(100.0f, level.m_fCellHeight);
    EXPECT_FLOAT_EQ(312.0f, level.m_fOriginX);
    EXPECT_FLOAT_EQ(144.0f, level.m_fOriginY);
    ASSERT_EQ(16u, level.m_pPieces->m_dwPartCount);

    // Meshes: the scene 0, collision 1, pieces 2, frame 3, board 4. The background part goes under the pieces
    // (columns from the left, each from the top), the frame (its one part) over them, the other scene parts last.
    minigames::CTracingEngine& engine = drawn.m_engine;
    level.Render();
    std::vector<std::pair<int, int>> order;
    for (const minigames::SDrawn& d : engine.m_vDrawn)
        order.push_back({d.iMesh, d.iPart});
    // The pieces are numbered along the rows but drawn down the columns, so their parts come as 0,
    // 4, 8, 12, then 1, 5, 9, 13 and so on.
    std::vector<std::pair<int, int>> expected = {{0, 0}};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            expected.push_back({2, c + 4 * r});
    expected.insert(expected.end(), {{3, -1}, {3, 0}, {0, 1}});
    EXPECT_EQ(expected, order);
    const minigames::SDrawn first = engine.Drawn(2)[0];
    // A piece is placed by its centre: the origin, plus half a cell, plus the scene's translation,
    // which is (372, 214) for the first.
    EXPECT_FLOAT_EQ(312.0f + 50.0f + 10.0f, first.fX);
    EXPECT_FLOAT_EQ(144.0f + 50.0f + 20.0f, first.fY);

    // A column shifted up by 30 draws each of its pieces moved, then again a column's length further down.
    static_cast<SJigsawStage*>(level.GetStage(0))->wFlags = JIGSAW_SLIDE | JIGSAW_SHIFT_LINES | JIGSAW_VERTICAL;
    // The drag is set directly, without a press, so that just the drawing is tested.
    level.m_iDragColumn = 1;
    level.m_vDragOffset = {0.0f, -30.0f, 0.0f};
    engine.m_vDrawn.clear();
    level.Render();
    std::vector<std::pair<int, FLOAT>> column;
    for (const minigames::SDrawn& d : engine.Drawn(2))
        if (d.fX == first.fX + 100.0f)
            column.push_back({d.iPart, d.fY});
    // The first piece of the column is expected at 214 - 30 = 184 and again at 584. The second
    // set, 400 lower, fills the 30 pixels that open at the bottom of the column, so the line looks
    // endless.
    std::vector<std::pair<int, FLOAT>> shifted;
    for (FLOAT fShift : {-30.0f, 400.0f - 30.0f})
        for (int r = 0; r < 4; ++r)
            shifted.push_back({1 + 4 * r, first.fY + 100.0f * FLOAT(r) + fShift});
    EXPECT_EQ(shifted, column);
    // The drag is ended before the solution is drawn, so that its pieces are expected at rest.
    level.m_iDragColumn = -1;
    level.m_vDragOffset = {0.0f, 0.0f, 0.0f};

    // The solution: the board, then every piece home but those of a masked column.
    engine.m_vDrawn.clear();
    level.RenderSolution();
    EXPECT_EQ((std::vector<int>{-1, 0}), engine.Parts(4));
    // Parts 1, 5, 9 and 13 are missing: they are the pieces of the masked column 1.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15}), engine.Parts(2));
}

// A stage change builds the pieces for the new stage; a build that fails (its picture is not in the pack) fails
// the stage's entry.
TEST_F(JigsawTest, AStageWhosePiecesCannotBeBuiltFailsItsEntry)
{
    SJigsawStageFile stage;
    stage.byColumns = stage.byRows = 2;
    SJigsawLevelFile file;
    file.dwAreaPart = 1;
    file.stages = {stage, stage};
    // Only the second stage names the missing picture, because it is the change of stage that has
    // to fail.
    file.stages[1].strFrontTexture = "textures/missing.png";
    minigames::CDrawnLevel<CJigsawLevel> drawn(
        &m_world, {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO)},
        {{0, 0, 1024, 768}, {312, 144, 712, 544}}, 2, [&](CStream* s) { return WriteJigsawPart(s, file); });
    minigames::ExpectAFailedRebuildToFailTheStageEntry(drawn);
}

// Pages 14 and 21 to 23 appear for each stage here; those between depend on the flags. With line
// shifts page 18 replaces page 17, although the slide flag is set as well. The flags alone decide,
// so no shuffle is needed.
TEST_F(JigsawTest, TutorialPagesFollowTheStagesTools)
{
    struct SCase
    {
        WORD wFlags;
        std::vector<int> shown;
    };
    const SCase cases[] = {
        {JIGSAW_SWAP, {14, 16, 21, 22, 23}},
        {JIGSAW_SLIDE | JIGSAW_HORIZONTAL, {14, 17, 21, 22, 23}},
        {JIGSAW_SLIDE | JIGSAW_SHIFT_LINES, {14, 18, 21, 22, 23}},
        {JIGSAW_ROTATE | JIGSAW_FLIP, {14, 19, 20, 21, 22, 23}},
    };
    for (const SCase& test : cases)
    {
        Stage(2, 2, test.wFlags);
        std::vector<int> shown;
        for (int page = m_level.GetFirstTutorialPage(); page <= m_level.GetLastTutorialPage(); ++page)
            if (!m_level.IsTutorialPageSkipped(page))
                shown.push_back(page);
        EXPECT_EQ(test.shown, shown) << test.wFlags;
    }
}

namespace
{
// A JIGSAW level file after its header: no objects, two stages of the base part, then the JIGSAW part.
SJigsawLevelFile TwoStages()
{
    // The fields are given values that differ from one another where possible, so a field read
    // from the wrong place would show. Several sit at the edge of what is allowed, and the test of
    // bad fields goes one past it.
    SJigsawLevelFile part;
    part.dwFrameTexture = 1;
    part.dwAreaPart = 2;
    SJigsawStageFile a;
    a.byColumns = 3;
    a.byRows = 2;
    a.columnMask = {0, 1, 0};
    // The last valid number for a grid of 3 by 2; 6 is refused.
    a.nHolePiece = 5;
    a.wFlags = JIGSAW_SLIDE | JIGSAW_HORIZONTAL | JIGSAW_VERTICAL | JIGSAW_FLIP;
    a.dwSelectColor = 0xFF00FF00;
    a.byShuffleMoves = 12;
    a.strFrontTexture = "textures/jigsaw_picture.png";
    a.strBackTexture = "textures/jigsaw_back.png";
    a.bShowArea = 1;
    a.iNextStage = 1;
    a.dwReserved = 9;
    a.nMoveSound = 4;
    a.nSolvedSound = 5;
    a.wHintReward = 2;
    SJigsawStageFile b;
    b.byColumns = 2;
    b.byRows = 2;
    b.rowMask = {1, 0};
    b.wFlags = JIGSAW_SWAP | JIGSAW_ROTATE;
    // Equal to the level count the fixture sets, which is still accepted; 4 is refused.
    b.iNextLevel = 3;
    part.stages = {a, b};
    return part;
}

// Joins a valid head to the first nCutPart bytes of the JIGSAW part, or to the whole part by
// default. The cut never reaches the head, so a failed read is due to the part.
std::vector<BYTE> LevelFile(const SJigsawLevelFile& part, size_t nCutPart = size_t(-1))
{
    SElementDefinition definition;
    definition.fBackgroundWidth = 1024.0f;
    definition.fBackgroundHeight = 768.0f;
    SLevelBaseFile base;
    // The base part needs as many stages as the JIGSAW part describes.
    base.stages.resize(part.stages.size());
    fixtures::CBufferStream head, body;
    EXPECT_TRUE(WriteElementDefinition(&head, definition));
    EXPECT_TRUE(WriteLevelBase(&head, base));
    EXPECT_TRUE(WriteJigsawPart(&body, part));
    std::vector<BYTE> bytes = head.Bytes();
    const std::vector<BYTE>& tail = body.Bytes();
    bytes.insert(bytes.end(), tail.begin(), tail.begin() + std::min(nCutPart, tail.size()));
    return bytes;
}

// The length of the JIGSAW part alone, which bounds the cuts that are tried.
size_t PartBytes(const SJigsawLevelFile& part)
{
    fixtures::CBufferStream body;
    WriteJigsawPart(&body, part);
    return body.Bytes().size();
}

class JigsawFileTest : public ::testing::Test
{
protected:
    // The level count is the bound for a stage's next level. No levels stand behind it in this
    // fixture, so the destructor puts it back to 0 before the world itself is destroyed.
    JigsawFileTest() : m_level(m_world.Infos(), 0) { m_world.m_dwLevelCount = 3; }
    ~JigsawFileTest() override { m_world.m_dwLevelCount = 0; }
    HRESULT Read(CJigsawLevel* pLevel, const std::vector<BYTE>& bytes)
    {
        fixtures::CBufferStream stream(bytes);
        return pLevel->ReadDefinition(&stream);
    }
    // The level's progress as bytes, so that two states can be compared whole, without naming
    // their fields.
    std::vector<BYTE> Progress(CJigsawLevel* pLevel)
    {
        fixtures::CBufferStream stream;
        EXPECT_EQ(RESULT_OK, pLevel->WriteProgress(&stream));
        return stream.Bytes();
    }

    CFlowWorld m_world;
    CJigsawLevel m_level;
};
} // namespace

TEST_F(JigsawFileTest, TheLevelFilesPartReadsBackAsWritten)
{
    ASSERT_EQ(RESULT_OK, Read(&m_level, LevelFile(TwoStages())));
    EXPECT_EQ(1u, m_level.m_dwFrameTexture);
    EXPECT_EQ(2u, m_level.m_dwAreaPart);
    ASSERT_EQ(2u, m_level.m_dwStageCount);
    const SJigsawStage* a = static_cast<const SJigsawStage*>(m_level.GetStage(0));
    EXPECT_EQ(3, a->byColumns);
    EXPECT_EQ(2, a->byRows);
    EXPECT_EQ(1, a->pbyColumnMask[1]);
    // No row mask was written for this stage, yet the level has one, filled with zeros; code that
    // uses the masks need not test for a missing one.
    EXPECT_EQ(0, a->pbyRowMask[1]);
    EXPECT_EQ(5, a->nHolePiece);
    EXPECT_EQ(0xFF00FF00u, a->dwSelectColor);
    EXPECT_EQ(12, a->byShuffleMoves);
    EXPECT_STREQ("textures/jigsaw_picture.png", a->szFrontTexture);
    EXPECT_STREQ("textures/jigsaw_back.png", a->szBackTexture);
    EXPECT_EQ(1, a->iNextStage);
    EXPECT_EQ(-1, a->iNextLevel);
    EXPECT_EQ(9u, a->dwReserved);
    EXPECT_EQ(4, a->nMoveSound);
    EXPECT_EQ(2, a->wHintReward);
    const SJigsawStage* b = static_cast<const SJigsawStage*>(m_level.GetStage(1));
    EXPECT_EQ(1, b->pbyRowMask[0]);
    EXPECT_EQ(-1, b->nHolePiece);
    EXPECT_EQ(3, b->iNextLevel) << "the level count ends the game";
    EXPECT_EQ(-1, b->nMoveSound);
    // A second read replaces the stages.
    ASSERT_EQ(RESULT_OK, Read(&m_level, LevelFile(TwoStages())));
}

// Each case damages one field of an otherwise valid file, and the error text has to name that
// field, which shows that the read failed for the intended reason.
TEST_F(JigsawFileTest, BadFieldsAndEveryCutOfThePartFailTheRead)
{
    struct SCase
    {
        const char* pszName;
        void (*pfDamage)(SJigsawLevelFile*);
        const char* pszField;
    };
    const SCase cases[] = {
        {"no columns", [](SJigsawLevelFile* f) { f->stages[1].byColumns = 0; }, "grid size of no cell"},
        {"no rows", [](SJigsawLevelFile* f) { f->stages[0].byRows = 0; }, "grid size of no cell"},
        {"an empty piece past the cells", [](SJigsawLevelFile* f) { f->stages[0].nHolePiece = 6; }, "empty piece"},
        {"an empty piece below -1", [](SJigsawLevelFile* f) { f->stages[0].nHolePiece = -2; }, "empty piece"},
        {"a next stage past the stages", [](SJigsawLevelFile* f) { f->stages[0].iNextStage = 2; }, "next stage"},
        {"a next stage below -1", [](SJigsawLevelFile* f) { f->stages[0].iNextStage = -2; }, "next stage"},
        {"a next level past the level count", [](SJigsawLevelFile* f) { f->stages[1].iNextLevel = 4; }, "next level"},
        {"a next level below -1", [](SJigsawLevelFile* f) { f->stages[1].iNextLevel = -5; }, "next level"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        SJigsawLevelFile part = TwoStages();
        test.pfDamage(&part);
        CJigsawLevel level(m_world.Infos(), 0);
        EXPECT_LT(Read(&level, LevelFile(part)), 0);
        EXPECT_NE(nullptr, std::strstr(level.GetReadError(), test.pszField)) << level.GetReadError();
        // Release() is called after a failed read too, so it has to cope with a level that was
        // read halfway.
        level.Release();
    }
    const SJigsawLevelFile part = TwoStages();
    // Stops one short of the full length, as the complete part is valid. A cut of 0 leaves the
    // head alone.
    for (size_t n = 0; n < PartBytes(part); ++n)
    {
        CJigsawLevel level(m_world.Infos(), 0);
        EXPECT_LT(Read(&level, LevelFile(part, n)), 0) << n << " bytes of the part";
        level.Release();
    }
    // The writer takes masks of one byte per line or none.
    SJigsawLevelFile bad = TwoStages();
    // One byte for a stage of three columns; the writer refuses it rather than write a file that
    // would be read out of step.
    bad.stages[0].columnMask = {1};
    fixtures::CBufferStream stream;
    EXPECT_FALSE(WriteJigsawPart(&stream, bad));
}

TEST_F(JigsawFileTest, ProgressRoundTripsByteForByteAndADamagedRecordChangesNothing)
{
    ASSERT_EQ(RESULT_OK, Read(&m_level, LevelFile(TwoStages())));
    InitRandom(m_world.Infos(), 7);
    m_world.Data()->m_fSolveChargeFrames = 100.0f;
    m_world.Data()->m_fSkipChargeFrames = 300.0f;
    m_level.EnterStage(STAGE_ENTER_NEW);
    // The flip and the selection are set by hand, and one frame is run, so the record carries
    // values that a fresh level would not have.
    m_level.m_pCells[0].bFlipped = 1;
    m_level.m_nSelectedCell = 2;
    m_level.Update();
    const std::vector<BYTE> bytes = Progress(&m_level);

    CJigsawLevel again(m_world.Infos(), 0);
    ASSERT_EQ(RESULT_OK, Read(&again, LevelFile(TwoStages())));
    // The charges live in the world's data, which both levels share. Without clearing them the
    // second level would find the right values even if its record did not restore them.
    m_world.Data()->m_fSolveCharge = m_world.Data()->m_fSkipCharge = 0.0f;
    fixtures::CBufferStream in(bytes);
    ASSERT_EQ(RESULT_OK, again.ReadProgress(&in, 79));
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ(bytes, Progress(&again));
    // Charging had run for one frame of its 100 when the record was written.
    EXPECT_EQ(99.0f, m_world.Data()->m_fSolveCharge);
    EXPECT_EQ(2, again.m_nSelectedCell);

    // A piece number past the grid: the level keeps what it had.
    std::vector<BYTE> damaged = bytes;
    // Finds the first cell by counting back from the end: six cells of six bytes, then 25 bytes
    // more, so 61 in all. A change to what the record stores from the cells on must be followed
    // here.
    const size_t nCells = bytes.size() - (6 * 6 + 1 + 2 + 14 + 8);
    // The piece number becomes at least 64 in a grid of six cells.
    damaged[nCells] = 0x40;
    fixtures::CBufferStream bad(damaged);
    EXPECT_LT(again.ReadProgress(&bad, 79), 0);
    // The same bytes as before show that the damaged record was refused before it changed any
    // recorded state.
    EXPECT_EQ(bytes, Progress(&again));
    again.Release();
    m_level.Release();
}
