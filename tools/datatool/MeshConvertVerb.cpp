// datatool mesh convert: imports a ".3ds" or ".obj" model with the engine's loader and writes it as ".3dx".
#include "tools/datatool/Verbs.h"

#include <string>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/MeshData.h"
#include "platform/win32/Utf.h"

namespace
{
// Converts a model by loading it through C3DMeshLoader and saving it again under the output name.
// The loader works on an SSharedInfos that carries only a math object, so no renderer is set up.
const char* const CONVERT_USAGE = "IN.3ds|IN.obj OUT.3dx";

int MeshConvert(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 2, 2, "mesh convert", CONVERT_USAGE))
        return 2;
    const std::string strIn = argv[0], strOut = argv[1];
    C3DMath math;
    SSharedInfos infos{};
    infos.m_pMath = &math;
    C3DMeshLoader loader(&infos);
    const std::u16string in = Utf8ToUtf16(strIn), out = Utf8ToUtf16(strOut);
    if (loader.LoadFromFile(in.c_str()) < 0)
    {
        // The loader is freed on failure too, as on the path after saving.
        loader.Free();
        return DatatoolFail("cannot import " + strIn);
    }
    // Selects which vertex data and part tables are written.
    const DWORD dwFlags =
        MESH_POSITION | MESH_TEXCOORD | MESH_TEXTURE_NAME | MESH_TEXTURE_FLAGS | MESH_FILTER_FLAGS | MESH_MATERIAL;
    const HRESULT hr = loader.SaveToFile(out.c_str(), dwFlags);
    loader.Free();
    if (hr < 0)
        return DatatoolFail("cannot write " + strOut);
    return 0;
}
} // namespace

DATATOOL_VERB("mesh", "convert", CONVERT_USAGE, MeshConvert);
