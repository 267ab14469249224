// C3DMeshLoader: reads ".3dx" models (versions 2, 4, 8, 16) into an SMeshData record and writes version 16.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/render/MeshData.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SPackerFile;
class CStream;

class C3DMeshLoader : public CBaseObject
{
public:
    explicit C3DMeshLoader(SSharedInfos* pSharedInfos);
    // Frees nothing: the owner calls Free first.
    ~C3DMeshLoader() override;

    // A zeroed record with the counts, identity matrix, zeroed arrays and default materials.
    virtual HRESULT Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount);
    virtual HRESULT Free();
    virtual HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName);
    // The pack handle is positioned at the entry's data; the read stays inside the entry.
    virtual HRESULT LoadFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadFromFile(const WCHAR* pszPath);
    // Writes version 16 with the components named in the flags.
    virtual HRESULT SaveToFile(const WCHAR* pszPath, DWORD dwComponentFlags);

    // Reads a ".3dx" model (header first) from an open stream holding dwSize bytes.
    HRESULT Read3dx(CStream* pStream, DWORD dwSize);
    // Writes the record as version 16 with the flagged components.
    HRESULT Write3dx(CStream* pStream, DWORD dwComponentFlags);
    // Imports of outside formats (3DMeshImport.cpp): one part per material or per group.
    HRESULT Import3ds(const WCHAR* pszPath);
    HRESULT ImportObj(const WCHAR* pszPath);

    SSharedInfos* m_pSharedInfos;
    SMeshData* m_pData;
};
