// Fuzz target: the saved states of the toolbar and the hint, and the hint's and the stars' sound-index files, over a
// memory stream.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // A world of two levels and no renderer: the states are read, checked and measured without drawing.
    static CHiddenObjectsWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    world.m_dwLevelCount = 2;

    CToolbar toolbar(p);
    CMemoryStream toolbarState(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (toolbarState.Open() >= 0 && toolbar.ReadState(&toolbarState) >= 0)
    {
        toolbar.m_dwShownLimit = 8;
        toolbar.Update();
        toolbar.GetTotalCount();
    }
    toolbar.Unload();

    CHint hint(p);
    CMemoryStream hintState(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (hintState.Open() >= 0)
        hint.ReadState(&hintState);
    CMemoryStream soundIndex(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (soundIndex.Open() >= 0)
        hint.ReadSoundIndex(&soundIndex);
    CStars stars(p);
    CMemoryStream starsIndex(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (starsIndex.Open() >= 0)
        stars.ReadSoundIndex(&starsIndex);
    return 0;
}
