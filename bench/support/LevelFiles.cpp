// A level's models and pictures, read from the main pack and decoded without the engine's renderer.
#include "support/LevelFiles.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"

namespace
{
const char* const kLevelPrefix = "_raw.full.Win32/_level_";

// Adds up the bytes of one vertex over the arrays the mesh has, then multiplies by the counts in
// 64 bits. With positions, normals and texture coordinates a vertex takes 12 + 12 + 8 = 32 bytes,
// so 1,000 vertices and 3,000 two-byte indices give 32,000 + 6,000 = 38,000.
uint64_t ModelBytes(const SMeshData& mesh)
{
    uint64_t qwVertex = 0;
    qwVertex += mesh.m_pPositions ? 12 : 0;
    qwVertex += mesh.m_pNormals ? 12 : 0;
    qwVertex += mesh.m_pDiffuse ? 4 : 0;
    qwVertex += mesh.m_pSpecular ? 4 : 0;
    qwVertex += mesh.m_pTexCoords ? 8 : 0;
    const uint64_t qwIndex = mesh.m_dwIndexType == 1 ? 2 : 4;
    return qwVertex * mesh.m_dwVertexCount + qwIndex * mesh.m_dwIndexCount;
}
} // namespace

// On failure the levels finished before the bad entry stay in the list, and the level being read
// is not added.
bool ReadLevelFiles(const CPackIndex& pack, std::vector<SLevelFiles>* pLevels, std::string* pstrError)
{
    pLevels->clear();
    SSharedInfos infos{};
    // The first missing number ends the search: with levels 0, 1 and 3 in the pack, level 3 is not
    // reached.
    for (int iLevel = 0;; ++iLevel)
    {
        const std::string strBase = kLevelPrefix + std::to_string(iLevel);
        if (!pack.Has(strBase + ".obj.3dx"))
            break;
        SLevelFiles level;
        level.iLevel = iLevel;
        // A set, so that a picture named by several parts or models is decoded and counted once
        // per level.
        std::set<std::string> pictures;
        for (const char* pszKind : {".obj.3dx", ".col.3dx", ".sil.3dx"})
        {
            const std::string strModel = strBase + pszKind;
            std::vector<uint8_t> data;
            if (!pack.Has(strModel))
                continue;
            C3DMeshLoader loader(&infos);
            if (!pack.Read(strModel, &data) ||
                loader.LoadFromAddress(data.data(), DWORD(data.size()), u"model.3dx") < 0)
            {
                *pstrError = "cannot read " + strModel;
                return false;
            }
            level.vModels.push_back(strModel);
            level.qwModelBytes += ModelBytes(*loader.m_pData);
            // Names lie in slots of MESH_NAME_SIZE bytes, one per part; a mesh without names skips
            // the loop.
            for (DWORD i = 0; loader.m_pData->m_pTextureNames && i < loader.m_pData->m_dwPartCount; ++i)
            {
                const char* pszName = loader.m_pData->m_pTextureNames + size_t(i) * MESH_NAME_SIZE;
                // An empty slot names no picture; strnlen stops at the slot's end when a name
                // fills it without a terminator.
                if (pszName[0])
                    pictures.insert(std::string(pszName, strnlen(pszName, MESH_NAME_SIZE)));
            }
            loader.Free();
        }
        for (const std::string& strPicture : pictures)
        {
            std::vector<uint8_t> data;
            SDecodedPicture picture;
            if (!pack.Read(strPicture, &data) || !DecodePng(data, &picture))
            {
                *pstrError = "cannot decode " + strPicture;
                return false;
            }
            level.vPictures.push_back(strPicture);
            level.qwPictureBytes += picture.pixels.size();
        }
        pLevels->push_back(level);
    }
    if (pLevels->empty())
        *pstrError = "no level in the pack";
    return !pLevels->empty();
}

// Null for an empty list; on a tie the earlier level wins. The result points into the given
// vector, so it lasts only as long as that vector's elements stay in place.
const SLevelFiles* LargestLevel(const std::vector<SLevelFiles>& levels)
{
    const SLevelFiles* pLargest = nullptr;
    for (const SLevelFiles& level : levels)
        if (!pLargest || level.qwPictureBytes + level.qwModelBytes > pLargest->qwPictureBytes + pLargest->qwModelBytes)
            pLargest = &level;
    return pLargest;
}

std::string DemoPackPath()
{
    return std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/Brannoc_full_Win32.pak";
}
