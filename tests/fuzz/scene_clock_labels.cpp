// Fuzz target: the clock file (first byte even) or the labels file after the common header, then the clock's state.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"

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
    if (pData[0] & 1)
    {
        CSceneLabels labels(&infos, 0);
        labels.ReadDefinition(&stream);
        return 0;
    }
    CSceneTimer timer(&infos, 0);
    if (timer.ReadDefinition(&stream) >= 0 && timer.ReadState(&stream, 79) >= 0)
        timer.GetSecondsLeft();
    return 0;
}
