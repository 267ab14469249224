// CBorders: the border mesh drawn over a hidden-object scene.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

// Declares a HUD object that owns one mesh, built by Load and released by Unload; the pointer is
// null before Load, and Update and Render then do nothing.
struct SSharedInfos;
class C3DObject;

class CBorders : public CBaseObject
{
public:
    explicit CBorders(SSharedInfos* pSharedInfos);
    ~CBorders() override;
    CBorders(const CBorders&) = delete;
    CBorders& operator=(const CBorders&) = delete;

    virtual HRESULT Load();
    virtual HRESULT Unload();
    virtual void Update();
    virtual void Render();

    SSharedInfos* m_pSharedInfos;
    C3DObject* m_pBorderObject = nullptr;
};
