// Fuzz target: the ".obj" import of C3DMeshLoader::LoadFromFile; every imported index must reach a vertex of its
// own part.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "platform/win32/Utf.h"

// Writes the input to a file, since LoadFromFile takes a path, then walks the loaded parts and
// traps on the first range that breaks. A rejected input skips the walk, but Free runs either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static C3DMath s_math;
    static SSharedInfos* s_pInfos = []
    {
        SSharedInfos* p = new SSharedInfos();
        p->m_pMath = &s_math;
        return p;
    }();
    // The process id keeps fuzzers running side by side from overwriting each other's file; each
    // input replaces the last.
    static const std::string s_strPath = "/tmp/fuzz_mesh_obj_" + std::to_string(getpid()) + ".obj";
    static const std::u16string s_path = Utf8ToUtf16(s_strPath);
    FILE* pFile = std::fopen(s_strPath.c_str(), "wb");
    if (!pFile)
        return 0;
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);

    C3DMeshLoader loader(s_pInfos);
    if (loader.LoadFromFile(s_path.c_str()) == 0)
    {
        const SMeshData* p = loader.m_pData;
        for (DWORD j = 0; j < p->m_dwPartCount; ++j)
        {
            const SDrawPart& part = p->m_pParts[j];
            if (part.m_iBaseVertex < 0 || part.m_iVertexCount < 0 ||
                static_cast<DWORD>(part.m_iBaseVertex + part.m_iVertexCount) > p->m_dwVertexCount)
                __builtin_trap();
            // Indices count from the part's own base vertex, not from the start of the mesh: with
            // a base of 4 and 3 vertices, index 2 passes and 3 traps.
            for (int32_t i = 0; i < part.m_iIndexCount; ++i)
                if (p->m_pIndices[part.m_iFirstIndex + i] >= static_cast<DWORD>(part.m_iVertexCount))
                    __builtin_trap();
        }
    }
    loader.Free();
    return 0;
}
