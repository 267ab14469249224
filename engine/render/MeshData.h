// SMeshData: the renderer-neutral model record that C3DMeshLoader fills and writes.
#pragma once

#include "platform/win32/Types.h"

struct SDrawPart;
struct SMaterial;

// Component flags of ".3dx" files and of the model writer.
enum : DWORD
{
    MESH_POSITION = 0x10000,
    MESH_NORMAL = 0x20000,
    MESH_DIFFUSE = 0x40000,
    MESH_SPECULAR = 0x80000,
    MESH_TEXCOORD = 0x100000,
    MESH_MATERIAL = 0x400000,
    MESH_TEXTURE_NAME = 0x800000,
    MESH_TEXTURE_FLAGS = 0x1000000,
    MESH_FILTER_FLAGS = 0x2000000,
    MESH_VERTEX_COMPONENTS = 0x1F0000,
};

// Bytes of a part's texture-name slot (NUL-terminated narrow text).
constexpr DWORD MESH_NAME_SIZE = 260;

// Every array is zero-filled when made; arrays of a count of 0 are null.
struct SMeshData
{
    DWORD m_dwIndexCount;
    DWORD m_dwVertexCount;
    DWORD m_dwPartCount;
    FLOAT m_matTransform[16]; // identity at creation; not stored in ".3dx"
    WORD m_wReserved[2];
    WCHAR m_szReserved[MAX_PATH];
    DWORD m_dwIndexType;     // 1: 16-bit indices in the file; any other value: 32-bit
    DWORD* m_pIndices;       // index count values
    FLOAT* m_pPositions;     // vertex count x (x, y, z)
    DWORD* m_pDiffuse;       // vertex count ARGB
    DWORD* m_pSpecular;      // vertex count ARGB
    FLOAT* m_pTexCoords;     // vertex count x (u, v), v growing downwards
    FLOAT* m_pNormals;       // vertex count x (x, y, z)
    SDrawPart* m_pParts;     // part count records
    SMaterial* m_pMaterials; // part count materials
    char* m_pTextureNames;   // part count x MESH_NAME_SIZE bytes
    DWORD* m_pTextureFlags;  // part count, first word of C3DEngine::CreateTexture
    DWORD* m_pFilterFlags;   // part count, second word
};
