// CMiniGameCellLevel: a mini-game level played on a board of cells (JIGSAW, SLIDING, MATCH3): the current stage's
// block of cells, made, replaced and freed alike by each kind.
#pragma once

#include <cstdlib>

#include "game/levels/MiniGameLevel.h"

template <class TCell> class CMiniGameCellLevel : public CMiniGameLevel
{
public:
    using CMiniGameLevel::CMiniGameLevel;
    ~CMiniGameCellLevel() override { FreeCells(); }
    CMiniGameCellLevel(const CMiniGameCellLevel&) = delete;
    CMiniGameCellLevel& operator=(const CMiniGameCellLevel&) = delete;

    // The board: m_dwCellCount cells, or none.
    TCell* m_pCells = nullptr;
    DWORD m_dwCellCount = 0;

protected:
    // A block of n zeroed cells apart from the board, null when it cannot be had: a read fills one and makes it
    // the board only once the whole record was sound.
    static TCell* NewCells(DWORD n) { return static_cast<TCell*>(std::calloc(n ? n : 1, sizeof(TCell))); }
    // The block of n cells (from NewCells) becomes the board in place of the old one; an empty one leaves none.
    void TakeCells(TCell* pCells, DWORD n)
    {
        FreeCells();
        if (!n)
        {
            std::free(pCells);
            return;
        }
        m_pCells = pCells;
        m_dwCellCount = pCells ? n : 0;
    }
    // A new board of n zeroed cells; false, and no board, when it cannot be had.
    bool MakeCells(DWORD n)
    {
        TakeCells(NewCells(n), n);
        return m_pCells != nullptr;
    }
    void FreeCells()
    {
        std::free(m_pCells);
        m_pCells = nullptr;
        m_dwCellCount = 0;
    }
    // The board holds the n cells of the current stage.
    bool HasCells(DWORD n) const { return m_pCells && m_dwCellCount == n; }
};
