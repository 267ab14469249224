// CMouseCursor: a cursor sprite at the pointer and a window-corner sprite in the screen's lower right corner.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DEngine;
class C3DObject;

// Load flags.
enum : DWORD
{
    MOUSE_CURSOR_POINTER = 1,
    MOUSE_CURSOR_CORNER = 2,
};

class CMouseCursor : public CWorldComponent
{
public:
    explicit CMouseCursor(SSharedInfos* pSharedInfos);
    ~CMouseCursor() override;

    using CWorldComponent::Load;
    HRESULT Unload() override;
    void Render() override;
    // Makes the two sprites of the flags with their textures from the pack.
    virtual HRESULT Load(DWORD dwFlags);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwFlags;
    C3DObject* m_pSprites; // part 0 the cursor, part 1 the corner

private:
    C3DEngine* Engine() const;
    float m_matPointer[16]; // the cursor's matrix, at the pointer
};
