// Fuzz target: the menu data file "%s_menu_dialog.raw" (common header, then the dialog's and the menus' fields).
#include <cstddef>
#include <cstdint>

#include "engine/core/DataHeader.h"
#include "engine/core/MemoryStream.h"
#include "frontend/Menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0 || !ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"))
        return 0;
    CMenus menus(nullptr);
    if (menus.Read(&stream) >= 0)
    {
        DWORD dwSum = menus.m_wClickSound;
        for (DWORD i = 0; i < MENU_ITEM_COUNT; ++i)
            dwSum += menus.m_pItemStrings[i];
        (void)dwSum;
    }
    return 0;
}
