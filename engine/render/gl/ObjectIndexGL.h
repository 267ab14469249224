// C3DObjectIndexGL: the OpenGL index stores (16-bit and 32-bit) with one display list per part.
#pragma once

#include <GL/glew.h>

#include "engine/render/3DObjectIndex.h"

class C3DObjectIndexGL : public C3DObjectIndex
{
public:
    explicit C3DObjectIndexGL(SSharedInfos* pSharedInfos);
    ~C3DObjectIndexGL() override;

    HRESULT Load() override;
    HRESULT Release() override;
    HRESULT Init(DWORD dwPartCount, DWORD dwIndexCount) override;

    // Deletes the parts' display lists (one block of part-count names) and clears the table.
    void DeleteDisplayLists();

    // OpenGL primitive of a primitive type code, and the index count glDrawElements takes for a part.
    static GLenum PrimitiveMode(int32_t iPrimitiveType);
    static DWORD SubmitIndexCount(int32_t iPrimitiveType, int32_t iPrimitiveCount);

    DWORD* m_pDisplayLists; // one id per part, 0 = none

protected:
    // glDrawElements of the part's indices from the given array, when they lie inside the store.
    HRESULT SubmitIndices(const SDrawPart* pPart, GLenum eType, const void* pIndices, DWORD dwElementSize);
};

// What both stores are: an array of indices of one width, drawn as glDrawElements of the matching type.
template <typename TIndex> class C3DObjectIndexGLArray : public C3DObjectIndexGL
{
public:
    explicit C3DObjectIndexGLArray(SSharedInfos* pSharedInfos);
    ~C3DObjectIndexGLArray() override;

    HRESULT Release() override;
    void* GetIndexData(BYTE* pElementSize) override;
    HRESULT Submit(SDrawPart* pPart) override;
    HRESULT Init(DWORD dwPartCount, DWORD dwIndexCount) override;
    HRESULT Lock() override;
    void SetIndex(DWORD dwPosition, DWORD dwValue) override;
    DWORD GetIndex(DWORD dwPosition) override;
    HRESULT Unlock(BYTE bRebuild) override;

    TIndex* m_pIndices;
    TIndex* m_pLocked;
};

// The store of width code 1.
class C3DObjectIndexGL16 : public C3DObjectIndexGLArray<uint16_t>
{
public:
    using C3DObjectIndexGLArray::C3DObjectIndexGLArray;
};

// The store of width code 2.
class C3DObjectIndexGL32 : public C3DObjectIndexGLArray<uint32_t>
{
public:
    using C3DObjectIndexGLArray::C3DObjectIndexGLArray;
};
