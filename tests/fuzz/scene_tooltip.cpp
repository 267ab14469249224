// Fuzz target: a tooltip file after its common header, as a zone tooltip (first byte even) or a use-zone tooltip,
// then its state record.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/scene/Tooltip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    CMemoryStream stream(STREAM_READ, pData + 1, static_cast<DWORD>(nSize - 1));
    if (stream.Open() < 0)
        return 0;
    SSharedInfos infos{};
    auto pGameData = std::make_unique<SGameData>();
    infos.m_pGameData = pGameData.get();
    std::unique_ptr<CTooltip> pTooltip;
    if (pData[0] & 1)
        pTooltip = std::make_unique<CTooltipUseZone>(&infos, 0);
    else
        pTooltip = std::make_unique<CTooltipZone>(&infos, 0);
    if (pTooltip->ReadTooltipFile(&stream) < 0)
        return 0;
    pTooltip->ReadState(&stream, 79);
    pTooltip->ReadProgress(&stream, 79);
    for (DWORD i = 0; i < pTooltip->m_dwObjectCount; ++i)
        pTooltip->FindObject(0, i);
    return 0;
}
