// LoadLibraryW, GetProcAddress and FreeLibrary over the layer's own user32 exports.
#include <cstring>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/User.h"

namespace
{
struct SExport
{
    const char* pszName;
    FARPROC pfProc;
};

// The run-time lookups the programs make; everything else a program calls is linked directly.
const SExport kUser32[] = {
    // (through void (*)(), the type that any function pointer may pass through)
    {"SetProcessDPIAware", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetProcessDPIAware))},
};

struct SLayerLibrary
{
    const char16_t* pszName;
    const SExport* pExports;
    size_t nExports;
    int iReferences;
};

SLayerLibrary g_libraries[] = {
    {u"user32.dll", kUser32, sizeof(kUser32) / sizeof(kUser32[0]), 0},
};

SLayerLibrary* FindLibrary(HMODULE hModule)
{
    for (SLayerLibrary& lib : g_libraries)
    {
        if (reinterpret_cast<HMODULE>(&lib) == hModule)
            return &lib;
    }
    return nullptr;
}
} // namespace

HMODULE LoadLibraryW(LPCWSTR pszFileName)
{
    if (pszFileName)
    {
        // "user32" and "user32.dll" name the same library, in any letter case.
        std::u16string strName = LayerFoldCase(pszFileName);
        if (strName.find(u'.') == std::u16string::npos)
            strName += u".dll";
        for (SLayerLibrary& lib : g_libraries)
        {
            if (strName == lib.pszName)
            {
                ++lib.iReferences;
                return reinterpret_cast<HMODULE>(&lib);
            }
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszProcName)
{
    SLayerLibrary* pLib = FindLibrary(hModule);
    if (pLib && pszProcName && !IS_INTRESOURCE(pszProcName))
    {
        for (size_t i = 0; i < pLib->nExports; ++i)
        {
            if (std::strcmp(pLib->pExports[i].pszName, pszProcName) == 0)
                return pLib->pExports[i].pfProc;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE hModule)
{
    SLayerLibrary* pLib = FindLibrary(hModule);
    if (!pLib || pLib->iReferences <= 0)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    --pLib->iReferences;
    return TRUE;
}

BOOL SetProcessDPIAware()
{
    return TRUE;
}
