// C3DMeshLoader: the ".3dx" reader (versions 2, 4, 8, 16) and writer (version 16) over SMeshData.
#include "engine/render/3DMeshLoader.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/Fields.h"
#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/Material.h"

namespace
{
// Largest record a model may ask for; larger counts fail the load before anything is allocated.
const unsigned long long MAX_RECORD_BYTES = 64ull << 20;
// Versions 4 and 8 both store a texture name as a fixed field of this size when the name flag is
// set.
const DWORD V8_NAME_BYTES = 128;
const DWORD V2_NAME_BYTES = 512;
// Four colours of four floats plus the power: 4 * 4 + 1 = 17 floats, or 68 bytes. ReadMaterial and
// WriteMaterial must move exactly this many, because the size checks are built on it.
const DWORD MATERIAL_FLOATS = 17;

// Matches the text anywhere in the name, not only at its end, and only in the two spellings given:
// "tree.3dx" and "tree.3dx.bak" match, "tree.3Dx" does not. A null name matches nothing.
bool ContainsExt(const WCHAR* pszName, const char* pszLower, const char* pszUpper)
{
    if (!pszName)
        return false;
    for (const char* pszExt : {pszLower, pszUpper})
    {
        const size_t n = std::strlen(pszExt);
        for (const WCHAR* p = pszName; *p; ++p)
        {
            size_t i = 0;
            // The extension text holds no zero character, so the compare stops at the terminator
            // of the name and never runs past it.
            while (i < n && p[i] == static_cast<WCHAR>(pszExt[i]))
                ++i;
            if (i == n)
                return true;
        }
    }
    return false;
}

// Little-endian field reader over a stream; the first short read makes every later read fail.
class CFieldReader
{
public:
    explicit CFieldReader(CStream* pStream) : m_pStream(pStream) {}

    bool Bytes(void* p, DWORD n)
    {
        // The test of m_bOk comes first, so after one failed read the stream is not touched again.
        // Callers can therefore read a whole group of fields and ask Ok() once. A read of zero
        // bytes succeeds without calling the stream.
        m_bOk = m_bOk && (n == 0 || m_pStream->Read(p, 1, n));
        return m_bOk;
    }
    DWORD U32()
    {
        BYTE b[4] = {};
        Bytes(b, 4);
        return LoadU32(b);
    }
    WORD U16()
    {
        BYTE b[2] = {};
        Bytes(b, 2);
        return LoadU16(b);
    }
    float F32()
    {
        // The four bytes are put together as an integer and its bits are then copied, not
        // converted, into the float.
        const DWORD dw = U32();
        float f;
        std::memcpy(&f, &dw, 4);
        return f;
    }
    void Floats(float* p, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] = F32();
    }
    void Skip(DWORD n)
    {
        // Unwanted bytes are read and thrown away in blocks of up to 64 rather than skipped by a
        // seek, so data that ends inside the gap still clears m_bOk.
        BYTE b[64];
        while (n && m_bOk)
        {
            const DWORD dwStep = n < sizeof(b) ? n : static_cast<DWORD>(sizeof(b));
            Bytes(b, dwStep);
            n -= dwStep;
        }
    }
    bool Ok() const { return m_bOk; }

private:
    CStream* m_pStream;
    // Once cleared it is never set again; each pass over a stream needs a new reader.
    bool m_bOk = true;
};

// Little-endian field writer into a buffer made once with the largest size the file can take.
class CFieldWriter
{
public:
    explicit CFieldWriter(size_t nCapacity) : m_data(nCapacity) {}

    void U32(DWORD dw)
    {
        // The pointer from Take is good only until the next Take, which may resize the vector and
        // move its bytes.
        BYTE* p = Take(4);
        p[0] = static_cast<BYTE>(dw);
        p[1] = static_cast<BYTE>(dw >> 8);
        p[2] = static_cast<BYTE>(dw >> 16);
        p[3] = static_cast<BYTE>(dw >> 24);
    }
    void U16(WORD w)
    {
        BYTE* p = Take(2);
        p[0] = static_cast<BYTE>(w);
        p[1] = static_cast<BYTE>(w >> 8);
    }
    void F32(float f)
    {
        DWORD dw;
        std::memcpy(&dw, &f, 4);
        U32(dw);
    }
    void Floats(const float* p, int n)
    {
        for (int i = 0; i < n; ++i)
            F32(p[i]);
    }
    void Bytes(const void* p, size_t n)
    {
        // An empty block is left out before Take and memcpy, so a part with no texture name adds
        // nothing after its length word.
        if (n)
            std::memcpy(Take(n), p, n);
    }
    const BYTE* Data() const { return m_data.data(); }
    size_t Size() const { return m_nUsed; }

private:
    // Hands out the next n bytes and moves the write position past them; each writing method gets
    // its space here, so m_nUsed is the exact length of the file so far.
    BYTE* Take(size_t n)
    {
        // The capacity is an upper bound of the file; growing is only a safety net.
        if (m_nUsed + n > m_data.size())
            m_data.resize((m_nUsed + n) * 2);
        BYTE* p = m_data.data() + m_nUsed;
        m_nUsed += n;
        return p;
    }

    // The size of this vector is the room available, not the length of the file. Use Size(), which
    // returns m_nUsed, when passing the data on.
    std::vector<BYTE> m_data;
    size_t m_nUsed = 0;
};

void ReadMaterial(CFieldReader* pIn, SMaterial* pMaterial)
{
    pIn->Floats(pMaterial->m_fDiffuse, 4);
    pIn->Floats(pMaterial->m_fAmbient, 4);
    pIn->Floats(pMaterial->m_fSpecular, 4);
    pIn->Floats(pMaterial->m_fEmissive, 4);
    pMaterial->m_fPower = pIn->F32();
}

void WriteMaterial(CFieldWriter* pOut, const SMaterial& material)
{
    pOut->Floats(material.m_fDiffuse, 4);
    pOut->Floats(material.m_fAmbient, 4);
    pOut->Floats(material.m_fSpecular, 4);
    pOut->Floats(material.m_fEmissive, 4);
    pOut->F32(material.m_fPower);
}

// Eight 32-bit words with the id first, 32 bytes in all. WritePart lists the fields in the same
// order, and the two must change together or saved models will no longer load.
void ReadPart(CFieldReader* pIn, SDrawPart* pPart)
{
    pPart->m_iId = static_cast<int32_t>(pIn->U32());
    pPart->m_iBaseVertex = static_cast<int32_t>(pIn->U32());
    pPart->m_iVertexCount = static_cast<int32_t>(pIn->U32());
    pPart->m_iFirstIndex = static_cast<int32_t>(pIn->U32());
    pPart->m_iIndexCount = static_cast<int32_t>(pIn->U32());
    pPart->m_iPrimitiveCount = static_cast<int32_t>(pIn->U32());
    pPart->m_iPrimitiveType = static_cast<int32_t>(pIn->U32());
    pPart->m_iCullMode = static_cast<int32_t>(pIn->U32());
}

void WritePart(CFieldWriter* pOut, const SDrawPart& part)
{
    const int32_t fields[8] = {part.m_iId,         part.m_iBaseVertex,     part.m_iVertexCount,   part.m_iFirstIndex,
                               part.m_iIndexCount, part.m_iPrimitiveCount, part.m_iPrimitiveType, part.m_iCullMode};
    for (int32_t i : fields)
        pOut->U32(static_cast<DWORD>(i));
}

// Bytes of one vertex in the file for the flagged components.
DWORD VertexBytes(DWORD dwFlags)
{
    // With all five components this gives 12 + 12 + 4 + 4 + 8 = 40 bytes, the per-vertex figure
    // that Create and Write3dx use for their totals.
    return (dwFlags & MESH_POSITION ? 12 : 0) + (dwFlags & MESH_NORMAL ? 12 : 0) + (dwFlags & MESH_DIFFUSE ? 4 : 0) +
           (dwFlags & MESH_SPECULAR ? 4 : 0) + (dwFlags & MESH_TEXCOORD ? 8 : 0);
}

// The flagged components of vertex v, in file order.
void ReadVertex(CFieldReader* pIn, SMeshData* pData, DWORD v, DWORD dwFlags)
{
    // A component whose flag is clear takes no bytes from the file and keeps the zeros Create put
    // in the array. The order of the tests is the file layout and must match WriteVertex. The
    // caller guarantees that v is inside the record.
    if (dwFlags & MESH_POSITION)
        pIn->Floats(pData->m_pPositions + 3 * v, 3);
    if (dwFlags & MESH_NORMAL)
        pIn->Floats(pData->m_pNormals + 3 * v, 3);
    if (dwFlags & MESH_DIFFUSE)
        pData->m_pDiffuse[v] = pIn->U32();
    if (dwFlags & MESH_SPECULAR)
        pData->m_pSpecular[v] = pIn->U32();
    if (dwFlags & MESH_TEXCOORD)
        pIn->Floats(pData->m_pTexCoords + 2 * v, 2);
}

void WriteVertex(CFieldWriter* pOut, const SMeshData* pData, DWORD v, DWORD dwFlags)
{
    if (dwFlags & MESH_POSITION)
        pOut->Floats(pData->m_pPositions + 3 * v, 3);
    if (dwFlags & MESH_NORMAL)
        pOut->Floats(pData->m_pNormals + 3 * v, 3);
    if (dwFlags & MESH_DIFFUSE)
        pOut->U32(pData->m_pDiffuse[v]);
    if (dwFlags & MESH_SPECULAR)
        pOut->U32(pData->m_pSpecular[v]);
    if (dwFlags & MESH_TEXCOORD)
        pOut->Floats(pData->m_pTexCoords + 2 * v, 2);
}

// A range [first, first + count) inside [0, total).
bool RangeInside(int32_t iFirst, int32_t iCount, DWORD dwTotal)
{
    // The sum is made in 64 bits so that two large values cannot wrap round to a small one. An
    // empty range that starts at the very end passes: first 10, count 0, total 10.
    return iFirst >= 0 && iCount >= 0 && static_cast<unsigned long long>(iFirst) + iCount <= dwTotal;
}

// Most primitives that n index positions make for a primitive type; -1 for a type no renderer draws.
long long MostPrimitives(int32_t iType, long long n)
{
    // Strips and fans need two leading positions before each further one adds a triangle, so 5
    // positions give 3 triangles, while a list of 7 gives 2 and leaves one over. Short input can
    // go below zero, which PartsAreSound allows for.
    switch (iType)
    {
    case 0: // triangle strip
    case 2: // triangle fan
        return n - 2;
    case 1: // triangle list
        return n / 3;
    case 3: // line list
        return n / 2;
    case 4: // line strip
        return n - 1;
    case 5: // points
        return n;
    default:
        return -1;
    }
}

// Checks every part against the record: ranges, ids, index values, primitive counts, types and cull codes.
bool PartsAreSound(const SMeshData* pData)
{
    for (DWORD p = 0; p < pData->m_dwPartCount; ++p)
    {
        const SDrawPart& part = pData->m_pParts[p];
        if (!RangeInside(part.m_iBaseVertex, part.m_iVertexCount, pData->m_dwVertexCount) ||
            !RangeInside(part.m_iFirstIndex, part.m_iIndexCount, pData->m_dwIndexCount))
            return false;
        // The id is used as the number of a part record when a part's vertices are looked up, so
        // it has to name a part that exists.
        if (part.m_iId < 0 || static_cast<DWORD>(part.m_iId) >= pData->m_dwPartCount)
            return false;
        // Codes 0 to 2, and 3, which the Direct3D 8 cull table also defines.
        if (part.m_iCullMode < 0 || part.m_iCullMode > 3)
            return false;
        // A part of no primitives draws nothing, whatever its index count (an empty strip has fewer than 2).
        const long long llMost = MostPrimitives(part.m_iPrimitiveType, part.m_iIndexCount);
        if (part.m_iPrimitiveType < 0 || part.m_iPrimitiveType > 5 || part.m_iPrimitiveCount < 0 ||
            (part.m_iPrimitiveCount > 0 && part.m_iPrimitiveCount > llMost))
            return false;
        for (int32_t i = 0; i < part.m_iIndexCount; ++i)
        {
            // Index values are relative to the base vertex of the part. With base 100, an index of
            // 5 means vertex 105, and that sum is compared with the vertex count of the whole
            // record, not with the part's own range. The base is already known not to be negative.
            const unsigned long long llVertex =
                static_cast<unsigned long long>(pData->m_pIndices[part.m_iFirstIndex + i]) + part.m_iBaseVertex;
            if (llVertex >= pData->m_dwVertexCount)
                return false;
        }
    }
    return true;
}

// Allocates a zeroed array and reports success as a bool, so that Create can chain the calls with
// && and stop at the first failure.
template <typename T> bool MakeArray(T** pp, unsigned long long llCount)
{
    *pp = nullptr;
    // Zero elements is a success with a null pointer; a model without indices therefore has a null
    // m_pIndices.
    if (llCount == 0)
        return true;
    *pp = new (std::nothrow) T[static_cast<size_t>(llCount)]();
    return *pp != nullptr;
}
} // namespace

C3DMeshLoader::C3DMeshLoader(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos), m_pData(nullptr) {}

C3DMeshLoader::~C3DMeshLoader() = default;

// Builds an empty record for the readers and for C3DObject::SaveToRaw to fill. It stores the new
// record over m_pData without freeing an old one, so Free has to come first, as in Read3dx. At
// least one part is required, while vertices and indices may be zero.
HRESULT C3DMeshLoader::Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount)
{
    if (dwPartCount == 0)
        return RESULT_FAILED;
    // Computed in 64 bits from the counts alone: 40 bytes per vertex, 4 per index, and for each
    // part its record, material, name slot and two flag words. The limit of 64 MiB allows at most
    // 1,677,721 vertices even before parts and indices are added.
    const unsigned long long llBytes = 40ull * dwVertexCount + 4ull * dwIndexCount +
                                       (sizeof(SDrawPart) + sizeof(SMaterial) + MESH_NAME_SIZE + 8ull) * dwPartCount;
    if (llBytes > MAX_RECORD_BYTES)
        return RESULT_FAILED;
    SMeshData* pData = new (std::nothrow) SMeshData();
    if (!pData)
        return RESULT_FAILED;
    // Stored before the arrays are made so that Free can clean up a half-built record. When the
    // chain below stops early, Free relies on the pointers it did not reach being null.
    m_pData = pData;
    pData->m_dwPartCount = dwPartCount;
    pData->m_dwVertexCount = dwVertexCount;
    pData->m_dwIndexCount = dwIndexCount;
    // Without a math object the identity is written by hand: i % 5 is zero for elements 0, 5, 10
    // and 15, the diagonal of the 4 by 4 matrix.
    if (m_pSharedInfos && m_pSharedInfos->m_pMath)
        m_pSharedInfos->m_pMath->MatrixIdentity(pData->m_matTransform);
    else
        for (int i = 0; i < 16; ++i)
            pData->m_matTransform[i] = i % 5 == 0 ? 1.0f : 0.0f;
    pData->m_dwIndexType = 0;
    const bool bOk =
        MakeArray(&pData->m_pIndices, dwIndexCount) && MakeArray(&pData->m_pPositions, 3ull * dwVertexCount) &&
        MakeArray(&pData->m_pDiffuse, dwVertexCount) && MakeArray(&pData->m_pSpecular, dwVertexCount) &&
        MakeArray(&pData->m_pTexCoords, 2ull * dwVertexCount) && MakeArray(&pData->m_pNormals, 3ull * dwVertexCount) &&
        MakeArray(&pData->m_pParts, dwPartCount) && MakeArray(&pData->m_pMaterials, dwPartCount) &&
        MakeArray(&pData->m_pTextureNames, static_cast<unsigned long long>(MESH_NAME_SIZE) * dwPartCount) &&
        MakeArray(&pData->m_pTextureFlags, dwPartCount) && MakeArray(&pData->m_pFilterFlags, dwPartCount);
    if (!bOk)
    {
        Free();
        return RESULT_FAILED;
    }
    // A file saved without materials, or a version 2 file that carries only some of the colours,
    // keeps these defaults for whatever it does not supply.
    for (DWORD p = 0; p < dwPartCount; ++p)
        pData->m_pMaterials[p] = DefaultMaterial();
    return 0;
}

// Releases the arrays before the record that holds their pointers. Clearing m_pData makes a second
// call harmless, and having no record counts as success.
HRESULT C3DMeshLoader::Free()
{
    SMeshData* pData = m_pData;
    if (!pData)
        return 0;
    delete[] pData->m_pIndices;
    delete[] pData->m_pPositions;
    delete[] pData->m_pDiffuse;
    delete[] pData->m_pSpecular;
    delete[] pData->m_pTexCoords;
    delete[] pData->m_pNormals;
    delete[] pData->m_pParts;
    delete[] pData->m_pMaterials;
    delete[] pData->m_pTextureNames;
    delete[] pData->m_pTextureFlags;
    delete[] pData->m_pFilterFlags;
    delete pData;
    m_pData = nullptr;
    return 0;
}

// The name is used only to check the extension. The model itself is read from the given bytes.
HRESULT C3DMeshLoader::LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    if (!ContainsExt(pszName, ".3dx", ".3DX"))
        return RESULT_FAILED;
    CMemoryStream stream(STREAM_READ, pData, dwSize);
    if (stream.Open() < 0)
        return RESULT_FAILED;
    const HRESULT hr = Read3dx(&stream, dwSize);
    stream.Close();
    return hr;
}

HRESULT C3DMeshLoader::LoadFromPacker(SPackerFile* pPacker)
{
    if (!pPacker || !ContainsExt(pPacker->szEntryName, ".3dx", ".3DX"))
        return RESULT_FAILED;
    CPackerStream stream(STREAM_READ, pPacker);
    if (stream.Open() < 0)
        return RESULT_FAILED;
    // The bytes left in the entry are asked for before the first read and serve as the model size,
    // against which Read3dx checks the header counts.
    const HRESULT hr = Read3dx(&stream, GetPackerBytesLeft(pPacker));
    stream.Close();
    return hr;
}

HRESULT C3DMeshLoader::LoadFromFile(const WCHAR* pszPath)
{
    // The native extension is tested first, so a path that contains both ".3dx" and ".obj" is read
    // as a native model. Names matching none of the formats fail before any file is opened.
    if (!ContainsExt(pszPath, ".3dx", ".3DX"))
    {
        if (ContainsExt(pszPath, ".3ds", ".3DS"))
            return Import3ds(pszPath);
        if (ContainsExt(pszPath, ".obj", ".OBJ"))
            return ImportObj(pszPath);
        return RESULT_FAILED;
    }
    CFileStream stream(STREAM_READ, pszPath);
    if (stream.Open() < 0)
        return RESULT_FAILED;
    HRESULT hr = RESULT_FAILED;
    // The size comes from seeking to the end. The position must then go back to the start, because
    // Read3dx expects the header next.
    if (stream.Seek(0, STREAM_SEEK_END))
    {
        const LONG iSize = stream.Tell();
        if (iSize >= 0 && stream.Seek(0, STREAM_SEEK_SET))
            hr = Read3dx(&stream, static_cast<DWORD>(iSize));
    }
    stream.Close();
    return hr;
}

HRESULT C3DMeshLoader::SaveToFile(const WCHAR* pszPath, DWORD dwComponentFlags)
{
    if (!ContainsExt(pszPath, ".3dx", ".3DX"))
        return RESULT_FAILED;
    CFileStream stream(STREAM_WRITE, pszPath);
    if (stream.Open() < 0)
        return RESULT_FAILED;
    const HRESULT hr = Write3dx(&stream, dwComponentFlags);
    stream.Close();
    return hr;
}

// Checks the header and the size before touching m_pData, so a file refused there leaves the
// previous record in place. A failure later on leaves a partly filled record, which the caller
// must release with Free. All four versions end in the same PartsAreSound check.
HRESULT C3DMeshLoader::Read3dx(CStream* pStream, DWORD dwSize)
{
    CFieldReader in(pStream);
    // Each declarator is complete before the next begins, so the five words are read in file
    // order. The same calls as arguments of one function would have no such guarantee.
    const DWORD dwPartCount = in.U32(), dwVertexCount = in.U32(), dwIndexCount = in.U32();
    const DWORD dwVersion = in.U32(), dwFlags = in.U32();
    // The header is five words, 20 bytes. Refusing smaller sizes also keeps the subtraction below
    // from wrapping.
    if (!in.Ok() || dwSize < 20)
        return RESULT_FAILED;
    if (dwVersion != 2 && dwVersion != 4 && dwVersion != 8 && dwVersion != 16)
        return RESULT_FAILED;
    // The version 2 vertex loop reads a fixed layout without looking at the flags, so a file whose
    // flags do not name every vertex component is refused.
    if (dwVersion == 2 && (dwFlags & MESH_VERTEX_COMPONENTS) != MESH_VERTEX_COMPONENTS)
        return RESULT_FAILED;

    // The smallest body the counts need must fit in what the data holds, before anything is made.
    const unsigned long long llLeft = dwSize - 20ull;
    const unsigned long long llPartFields = (dwFlags & MESH_TEXTURE_FLAGS ? 4 : 0) +
                                            (dwFlags & MESH_FILTER_FLAGS ? 4 : 0) +
                                            (dwFlags & MESH_MATERIAL ? 4 * MATERIAL_FLOATS : 0) + sizeof(int32_t) * 8;
    unsigned long long llNeed = 0;
    switch (dwVersion)
    {
    case 16:
        // The index width is not known yet, so the smaller 16-bit size is assumed. One part
        // without optional fields, 3 vertices with positions only and 3 indices need 32 + 36 + 4 +
        // 6 = 78 bytes after the header.
        llNeed = (llPartFields + (dwFlags & MESH_TEXTURE_NAME ? 4 : 0)) * dwPartCount +
                 static_cast<unsigned long long>(VertexBytes(dwFlags)) * dwVertexCount +
                 (dwIndexCount ? 4 + 2ull * dwIndexCount : 0);
        break;
    case 8:
        // Version 8 has fixed-size names, no index type word, and 32-bit indices throughout.
        llNeed = (llPartFields + (dwFlags & MESH_TEXTURE_NAME ? V8_NAME_BYTES : 0)) * dwPartCount +
                 static_cast<unsigned long long>(VertexBytes(dwFlags)) * dwVertexCount + 4ull * dwIndexCount;
        break;
    case 4:
        // Only the part fields are counted for this version. Missing vertex or index data shows up
        // later as a failed read.
        llNeed = (llPartFields + (dwFlags & MESH_TEXTURE_NAME ? V8_NAME_BYTES : 0)) * dwPartCount;
        break;
    default:
        // 512 + 84 + 28 = 624 bytes per part. As with version 4, vertices and indices are left to
        // the read itself.
        llNeed = (V2_NAME_BYTES + 7 * 12ull + 7 * 4) * dwPartCount; // name, colours, seven words
        break;
    }
    if (llNeed > llLeft)
        return RESULT_FAILED;

    Free();
    if (Create(dwPartCount, dwVertexCount, dwIndexCount) < 0)
        return RESULT_FAILED;
    SMeshData* pData = m_pData;

    if (dwVersion == 16 || dwVersion == 8)
    {
        // These two versions keep all part fields together, then one block of vertices, then one
        // block of indices. Each loop also tests Ok() so that a truncated file ends it at once.
        for (DWORD p = 0; p < dwPartCount && in.Ok(); ++p)
        {
            ReadPart(&in, &pData->m_pParts[p]);
            char* pszName = pData->m_pTextureNames + p * MESH_NAME_SIZE;
            if (dwFlags & MESH_TEXTURE_NAME)
            {
                // Version 16 stores a length and then the characters without a terminator, so the
                // length must leave room for one. Version 8 fills the first 128 bytes of a longer
                // zeroed slot, so even a name that uses the whole field ends in a zero.
                if (dwVersion == 16)
                {
                    const DWORD n = in.U32();
                    if (n >= MESH_NAME_SIZE)
                        return RESULT_FAILED;
                    in.Bytes(pszName, n);
                    pszName[n] = 0;
                }
                else
                    in.Bytes(pszName, V8_NAME_BYTES);
            }
            if (dwFlags & MESH_TEXTURE_FLAGS)
                pData->m_pTextureFlags[p] = in.U32();
            if (dwFlags & MESH_FILTER_FLAGS)
                pData->m_pFilterFlags[p] = in.U32();
            if (dwFlags & MESH_MATERIAL)
                ReadMaterial(&in, &pData->m_pMaterials[p]);
        }
        for (DWORD v = 0; v < dwVertexCount && in.Ok(); ++v)
            ReadVertex(&in, pData, v, dwFlags);
        if (dwIndexCount)
        {
            // The type word exists only in version 16 and only when there are indices. Type 1
            // means 16-bit values and everything else is read as 32-bit. The type is kept in the
            // record so that Write3dx uses the same width, while m_pIndices holds 32-bit values in
            // both cases.
            const DWORD dwType = dwVersion == 16 ? in.U32() : 0;
            pData->m_dwIndexType = dwType;
            for (DWORD i = 0; i < dwIndexCount && in.Ok(); ++i)
                pData->m_pIndices[i] = dwType == 1 ? in.U16() : in.U32();
        }
    }
    else if (dwVersion == 4)
    {
        // Version 4 puts each part's vertices and indices straight after its fields, and the name
        // and flag words come before the part record. They wait in locals until the ranges have
        // been checked.
        for (DWORD p = 0; p < dwPartCount && in.Ok(); ++p)
        {
            char name[V8_NAME_BYTES] = {};
            DWORD dwTextureFlags = 0, dwFilterFlags = 0;
            if (dwFlags & MESH_TEXTURE_NAME)
                in.Bytes(name, V8_NAME_BYTES);
            if (dwFlags & MESH_TEXTURE_FLAGS)
                dwTextureFlags = in.U32();
            if (dwFlags & MESH_FILTER_FLAGS)
                dwFilterFlags = in.U32();
            SDrawPart part;
            ReadPart(&in, &part);
            if (dwFlags & MESH_MATERIAL)
                ReadMaterial(&in, &pData->m_pMaterials[p]);
            // The part's data goes to the record at its own bases: check them against the header first.
            if (!in.Ok() || !RangeInside(part.m_iBaseVertex, part.m_iVertexCount, dwVertexCount) ||
                !RangeInside(part.m_iFirstIndex, part.m_iIndexCount, dwIndexCount))
                return RESULT_FAILED;
            for (int32_t v = 0; v < part.m_iVertexCount && in.Ok(); ++v)
                ReadVertex(&in, pData, part.m_iBaseVertex + v, dwFlags);
            for (int32_t i = 0; i < part.m_iIndexCount && in.Ok(); ++i)
                pData->m_pIndices[part.m_iFirstIndex + i] = in.U32();
            // The slot is longer than the 128 bytes copied and was zeroed by Create, so the name
            // stays terminated.
            std::memcpy(pData->m_pTextureNames + p * MESH_NAME_SIZE, name, V8_NAME_BYTES);
            pData->m_pTextureFlags[p] = dwTextureFlags;
            pData->m_pFilterFlags[p] = dwFilterFlags;
            pData->m_pParts[p] = part;
        }
    }
    else
    {
        // Version 2 parts carry counts but no positions, so the bases are running totals: parts of
        // 24 and 10 vertices start at 0 and 24.
        DWORD dwBaseVertex = 0, dwFirstIndex = 0;
        for (DWORD p = 0; p < dwPartCount && in.Ok(); ++p)
        {
            char name[V2_NAME_BYTES];
            in.Bytes(name, V2_NAME_BYTES);
            SMaterial* pMaterial = &pData->m_pMaterials[p];
            // The twelve bytes before each colour are not kept. Only three floats of diffuse,
            // ambient and specular are read; their fourth floats, the emissive colour and the
            // power keep the values of DefaultMaterial.
            in.Skip(12);
            in.Floats(pMaterial->m_fDiffuse, 3);
            in.Skip(12);
            in.Floats(pMaterial->m_fAmbient, 3);
            in.Skip(12);
            in.Floats(pMaterial->m_fSpecular, 3);
            in.Skip(12);
            in.U32();
            in.U32();
            in.U32();
            const int32_t iCull = static_cast<int32_t>(in.U32());
            const int32_t iType = static_cast<int32_t>(in.U32());
            const DWORD dwPartVertices = in.U32(), dwPartIndices = in.U32();
            // Checked before the part's data is stored, with 64-bit sums that cannot wrap. It also
            // catches a short read of the fields above, so the name buffer is not used unless it
            // was filled.
            if (!in.Ok() || static_cast<unsigned long long>(dwBaseVertex) + dwPartVertices > dwVertexCount ||
                static_cast<unsigned long long>(dwFirstIndex) + dwPartIndices > dwIndexCount)
                return RESULT_FAILED;
            for (DWORD v = 0; v < dwPartVertices && in.Ok(); ++v)
            {
                const DWORD dwAt = dwBaseVertex + v;
                // A version 2 vertex takes 72 bytes, of which 32 are skipped: 12 before the
                // position, 12 before the normal and 8 before the texture coordinates.
                in.Skip(12);
                in.Floats(pData->m_pPositions + 3 * dwAt, 3);
                in.Skip(12);
                in.Floats(pData->m_pNormals + 3 * dwAt, 3);
                pData->m_pDiffuse[dwAt] = in.U32();
                pData->m_pSpecular[dwAt] = in.U32();
                in.Skip(8);
                in.Floats(pData->m_pTexCoords + 2 * dwAt, 2);
            }
            for (DWORD i = 0; i < dwPartIndices && in.Ok(); ++i)
                pData->m_pIndices[dwFirstIndex + i] = in.U32();
            // The 512-byte field can hold more than a name slot, so longer names are cut. The
            // terminator is already there, because the slot was zeroed.
            size_t nName = 0;
            while (nName < MESH_NAME_SIZE - 1 && name[nName])
                ++nName;
            std::memcpy(pData->m_pTextureNames + p * MESH_NAME_SIZE, name, nName);
            // The primitive count is not in the file and is taken as a third of the indices, so 36
            // indices give 12. The id is the part's own number, which makes each part refer to
            // itself.
            pData->m_pParts[p] = SDrawPart{static_cast<int32_t>(p),
                                           static_cast<int32_t>(dwBaseVertex),
                                           static_cast<int32_t>(dwPartVertices),
                                           static_cast<int32_t>(dwFirstIndex),
                                           static_cast<int32_t>(dwPartIndices),
                                           static_cast<int32_t>(dwPartIndices / 3),
                                           iType,
                                           iCull};
            // Version 2 has no words for these two, so every part gets the same fixed pair.
            pData->m_pTextureFlags[p] = 1;
            pData->m_pFilterFlags[p] = 0x52;
            dwBaseVertex += dwPartVertices;
            dwFirstIndex += dwPartIndices;
        }
    }
    // The last gate for every version. Code that uses the record after a successful load can rely
    // on ranges, ids, types and index values that fit together.
    if (!in.Ok() || !PartsAreSound(pData))
        return RESULT_FAILED;
    return 0;
}

// Builds the complete file in memory and writes it in one call, so a rejected index value fails
// the save before any byte reaches the stream.
HRESULT C3DMeshLoader::Write3dx(CStream* pStream, DWORD dwComponentFlags)
{
    const SMeshData* pData = m_pData;
    if (!pData)
        return RESULT_FAILED;
    // The largest possible size: the 20-byte header, every optional part field with a full name
    // slot, 40 bytes per vertex, the index type word and 32-bit indices.
    CFieldWriter out(20 + (32 + 4 + MESH_NAME_SIZE + 8 + 4 * MATERIAL_FLOATS) * size_t(pData->m_dwPartCount) +
                     40 * size_t(pData->m_dwVertexCount) + 4 + 4 * size_t(pData->m_dwIndexCount));
    out.U32(pData->m_dwPartCount);
    out.U32(pData->m_dwVertexCount);
    out.U32(pData->m_dwIndexCount);
    out.U32(16);
    out.U32(dwComponentFlags);
    for (DWORD p = 0; p < pData->m_dwPartCount; ++p)
    {
        // The order here is part record, name, texture flags, filter flags, material. It must stay
        // the same as in the version 16 branch of Read3dx.
        WritePart(&out, pData->m_pParts[p]);
        if (dwComponentFlags & MESH_TEXTURE_NAME)
        {
            const char* pszName = pData->m_pTextureNames + p * MESH_NAME_SIZE;
            // The length excludes the terminator and stays below MESH_NAME_SIZE, which is what the
            // reader accepts. "brick.dds" is written as the word 9 followed by nine bytes.
            DWORD n = 0;
            while (n < MESH_NAME_SIZE - 1 && pszName[n])
                ++n;
            out.U32(n);
            out.Bytes(pszName, n);
        }
        if (dwComponentFlags & MESH_TEXTURE_FLAGS)
            out.U32(pData->m_pTextureFlags[p]);
        if (dwComponentFlags & MESH_FILTER_FLAGS)
            out.U32(pData->m_pFilterFlags[p]);
        if (dwComponentFlags & MESH_MATERIAL)
            WriteMaterial(&out, pData->m_pMaterials[p]);
    }
    for (DWORD v = 0; v < pData->m_dwVertexCount; ++v)
        WriteVertex(&out, pData, v, dwComponentFlags);
    // With no indices even the type word is left out, and the reader likewise expects none.
    if (pData->m_dwIndexCount)
    {
        out.U32(pData->m_dwIndexType);
        for (DWORD i = 0; i < pData->m_dwIndexCount; ++i)
        {
            if (pData->m_dwIndexType == 1)
            {
                // A value that 16 bits cannot hold would be written wrongly: the save fails instead.
                if (pData->m_pIndices[i] > 0xFFFF)
                    return RESULT_FAILED;
                out.U16(static_cast<WORD>(pData->m_pIndices[i]));
            }
            else
                out.U32(pData->m_pIndices[i]);
        }
    }
    return pStream->Write(out.Data(), 1, static_cast<DWORD>(out.Size())) ? 0 : RESULT_FAILED;
}
