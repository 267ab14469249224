// C3DObjectPrivate: the renderer-neutral mesh services shared by the back ends (part textures, normals, merge).
#pragma once

#include "engine/render/3DObject.h"

// Adds the texture, normal, shape and merge operations to the interface of C3DObject. Texture
// loads come in pairs for each source (memory, packer, file path): one form takes no part, the
// other names it with iPart. AssignLoadedTexture serves both, since iPart -1 stands for every
// part. A shape build works through the object itself: the builders call its Create, Lock and
// vertex setters and finish with Unlock.
class C3DObjectPrivate : public C3DObject
{
public:
    explicit C3DObjectPrivate(SSharedInfos* pSharedInfos);
    ~C3DObjectPrivate() override;

    DWORD SetTexture(C3DTexture* pTexture, DWORD dwStage) override;
    void SetPartTexture(C3DTexture* pTexture, DWORD dwPart, DWORD dwStage) override;
    // Shape builders finish with bRebuild 1, except the terrain, which passes 0 because it has
    // already set its normals itself.
    HRESULT Unlock(BYTE bRebuild) override;
    void ComputeFaceNormals() override;
    void ComputeSmoothNormals() override;
    HRESULT MakeTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize, DWORD dwStage,
                                   const WCHAR* pszName) override;
    HRESULT MakeOneTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                      int32_t iPart, DWORD dwStage, const WCHAR* pszName) override;
    HRESULT LoadTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker, DWORD dwStage) override;
    HRESULT LoadOneTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker, int32_t iPart,
                                     DWORD dwStage) override;
    HRESULT LoadTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath, DWORD dwStage) override;
    HRESULT LoadOneTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath, int32_t iPart,
                                   DWORD dwStage) override;
    HRESULT SaveTextureToFile(const WCHAR* pszPath) override;
    C3DTexture* GetPartTexture(DWORD dwPart, DWORD dwStage) override;
    HRESULT ReleaseTextures(DWORD dwStage) override;
    HRESULT ReleasePartTexture(DWORD dwPart, DWORD dwStage) override;
    // pParameters must point to the record that belongs to dwKind, and it must be writable,
    // because some builders store corrected counts in it.
    HRESULT MakeShape(DWORD dwKind, void* pParameters) override;
    HRESULT Merge(C3DObject** ppSources, DWORD dwSourceCount, const WCHAR* pszTextureFolder) override;
    HRESULT MakeNormalLines(C3DObject** ppSources, DWORD dwSourceCount, float fLength, DWORD dwColor) override;

private:
    // Assigns a texture taken by a load to every part (iPart -1) or to one part.
    void AssignLoadedTexture(C3DTexture* pTexture, int32_t iPart, DWORD dwStage);
};
