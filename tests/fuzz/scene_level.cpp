// Fuzz target: a level file after its common header (element definition and the level's base part) read by the
// level base, then its state and progress records read back over what was read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/scene/Level.h"

namespace
{
class CFuzzLevel : public CLevel
{
public:
    explicit CFuzzLevel(SSharedInfos* p) : CLevel(p, 0) {}
    HRESULT AllocStages(DWORD dwCount) override { return AllocStageRecords(dwCount, sizeof(SStageBase)); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    SSharedInfos infos{};
    auto pGameData = std::make_unique<SGameData>();
    infos.m_pGameData = pGameData.get();
    CFuzzLevel level(&infos);
    if (level.ReadDefinition(&stream) < 0)
        return 0;
    // What follows the level's part stands in for a saved state and progress.
    level.ReadState(&stream, 79);
    level.ReadProgress(&stream, 79);
    level.GetObjectiveText(-1);
    return 0;
}
