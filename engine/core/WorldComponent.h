// CWorldComponent: the interface of the components a world owns (load, unload, update, render).
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

// A component whose load needs arguments adds its own load after these; the owner calls Unload before
// deleting it.
class CWorldComponent : public CBaseObject
{
public:
    ~CWorldComponent() override = default;
    virtual HRESULT Load() { return RESULT_OK; }
    virtual HRESULT Unload() { return RESULT_OK; }
    virtual void Update() {}
    virtual void Render() {}
};
