// A managed world whose game operations are stubs that record what reached them, and a memory renderer
// module to load it with.
#pragma once

#include <vector>

#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"

// One pointer operation as it reached the world.
struct SPointerCall
{
    char cKind; // 'd' down, 'm' move, 'u' up
    FLOAT fX;
    FLOAT fY;
    INT iPointer;
};

class CTestManagedWorld : public CManagedWorld
{
public:
    void PreLoadOptions(INT iValue) override { m_iPreLoadValue = iValue; }
    HRESULT LoadOptions(const WCHAR*) override { return m_hrLoadOptions; }
    HRESULT SaveOptions() override { return RESULT_OK; }
    HRESULT OnPointerDown(FLOAT fX, FLOAT fY, INT iPointer) override;
    HRESULT OnPointerMove(FLOAT fX, FLOAT fY, INT iPointer) override;
    HRESULT OnPointerCancel() override { return RESULT_OK; }
    HRESULT OnPointerUp(FLOAT fX, FLOAT fY, INT iPointer) override;
    HRESULT OnPinch(FLOAT, FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT OnZoom(FLOAT fStep) override;

    std::vector<SPointerCall> m_vPointer;
    std::vector<FLOAT> m_vZoom;
    INT m_iPreLoadValue = 0;
    HRESULT m_hrLoadOptions = RESULT_FAILED;
};

// For tests of the program's entry (window, screen mode, frames): a world that only loads the engine
// modules, named as the game's option load names it; its option load reports no options file.
CManagedWorld* MakeEntryTestWorld();

// Registers the memory renderer as the renderer of id 4 and chooses it (with no other module).
HRESULT ChooseMemoryRenderer(CWorld* pWorld);
