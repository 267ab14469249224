// datatool verbs on ".3dx" models: info (header and parts) and save (as version 16).
#include "tools/datatool/Verbs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "platform/win32/Utf.h"
#include "tools/datatool/Source.h"

namespace
{
// Two verbs on models that share one loading path: LoadSource fills the loader and picks version
// and flags out of the raw header, then MeshInfo prints the parts or MeshSave writes the model out
// again. SMeshTool holds the loader with what it depends on and frees it on every return.
struct SLoadedMesh
{
    DWORD dwVersion;
    DWORD dwFlags;
};

// Assembles the value from its lowest byte upwards, so bytes 10 00 00 00 in hex give 16. The
// caller guarantees four bytes from nAt.
DWORD ReadLE32(const std::vector<unsigned char>& data, size_t nAt)
{
    // The top byte is widened to DWORD first, because shifting it by 24 as an int could run into
    // the sign bit.
    return data[nAt] | (data[nAt + 1] << 8) | (data[nAt + 2] << 16) | (static_cast<DWORD>(data[nAt + 3]) << 24);
}

// Loads a source into the loader (by the name's extension, as the engine does) and reads its header words.
bool LoadSource(const std::string& strArg, C3DMeshLoader* pLoader, SLoadedMesh* pMesh, std::string* pReason)
{
    const SDatatoolSource source = ParseDatatoolSource(strArg);
    std::vector<unsigned char> data;
    if (!ReadDatatoolSource(source, &data, pReason))
        return false;
    const std::u16string name = Utf8ToUtf16(source.bPack ? source.strEntry : source.strPath);
    // The header words read below sit at offsets 12 and 16, so the last one ends at byte 20.
    if (data.size() < 20 || pLoader->LoadFromAddress(data.data(), static_cast<DWORD>(data.size()), name.c_str()) < 0)
    {
        *pReason = "cannot load " + strArg;
        return false;
    }
    pMesh->dwVersion = ReadLE32(data, 12);
    pMesh->dwFlags = ReadLE32(data, 16);
    return true;
}

// Member order matters: the loader is given the address of infos, so infos has to come before it.
struct SMeshTool
{
    C3DMath math;
    SSharedInfos infos{};
    C3DMeshLoader loader{&infos};
    SMeshTool() { infos.m_pMath = &math; }
    // Runs before the members are destroyed, so the loader is freed while infos and math still
    // exist.
    ~SMeshTool() { loader.Free(); }
};

int MeshInfo(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1, "mesh info", "SOURCE"))
        return 2;
    SMeshTool tool;
    SLoadedMesh mesh;
    std::string reason;
    if (!LoadSource(argv[0], &tool.loader, &mesh, &reason))
        return DatatoolFail(reason);
    const SMeshData* p = tool.loader.m_pData;
    char line[512];
    std::snprintf(line, sizeof(line), "version %u parts %u vertices %u indices %u flags 0x%x\n", mesh.dwVersion,
                  p->m_dwPartCount, p->m_dwVertexCount, p->m_dwIndexCount, mesh.dwFlags);
    std::string out = line;
    for (DWORD i = 0; i < p->m_dwPartCount; ++i)
    {
        const SDrawPart& d = p->m_pParts[i];
        // Names lie in fixed slots of MESH_NAME_SIZE bytes, one per part, so part 2 starts at
        // twice that size. An empty name adds no trailing space.
        const char* pszName = p->m_pTextureNames + i * MESH_NAME_SIZE;
        std::snprintf(line, sizeof(line), "%d %d %d %d %d %d %d %d%s%s\n", d.m_iId, d.m_iBaseVertex, d.m_iVertexCount,
                      d.m_iFirstIndex, d.m_iIndexCount, d.m_iPrimitiveCount, d.m_iPrimitiveType, d.m_iCullMode,
                      pszName[0] ? " " : "", pszName);
        out += line;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int MeshSave(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 2, 2, "mesh save", "SOURCE OUT.3dx"))
        return 2;
    SMeshTool tool;
    SLoadedMesh mesh;
    std::string reason;
    if (!LoadSource(argv[0], &tool.loader, &mesh, &reason))
        return DatatoolFail(reason);
    // Starting from the source's own flags keeps the saved file to the data the source had.
    DWORD dwFlags = mesh.dwFlags;
    // Version 2 always carries names, texture words and materials.
    if (mesh.dwVersion == 2)
        dwFlags |= MESH_TEXTURE_NAME | MESH_TEXTURE_FLAGS | MESH_FILTER_FLAGS | MESH_MATERIAL;
    if (tool.loader.SaveToFile(Utf8ToUtf16(argv[1]).c_str(), dwFlags) < 0)
        return DatatoolFail(std::string("cannot write ") + argv[1]);
    return 0;
}
} // namespace

DATATOOL_VERB("mesh", "info", "SOURCE", MeshInfo);
DATATOOL_VERB("mesh", "save", "SOURCE OUT.3dx", MeshSave);
