// CGameWorldStub: the end of the world chain until the game world exists; its game operations do nothing.
#pragma once

#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"

// Stands where the hidden-object game world goes: the program starts, shows its window and runs frames,
// with no options, no pointer handling and nothing drawn beyond what the managed world does.
class CGameWorldStub : public CManagedWorld
{
public:
    void PreLoadOptions(INT) override {}
    // Names the world (as the game's option load does) and reports that there are no options.
    HRESULT LoadOptions(const WCHAR* pszAppName) override;
    HRESULT SaveOptions() override { return RESULT_OK; }
    HRESULT OnPointerDown(FLOAT, FLOAT, INT) override { return RESULT_OK; }
    HRESULT OnPointerMove(FLOAT, FLOAT, INT) override { return RESULT_OK; }
    HRESULT OnPointerCancel() override { return RESULT_OK; }
    HRESULT OnPointerUp(FLOAT, FLOAT, INT) override { return RESULT_OK; }
    HRESULT OnPinch(FLOAT, FLOAT, FLOAT, FLOAT) override { return RESULT_OK; }
    HRESULT OnZoom(FLOAT) override { return RESULT_OK; }
};
