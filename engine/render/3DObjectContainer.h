// C3DObjectContainer: container that draws one mesh object at its world matrix in its colour.
#pragma once

#include "engine/render/3DContainer.h"

class C3DObject;
class C3DTexture;

class C3DObjectContainer : public C3DContainer
{
public:
    C3DObjectContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot);
    ~C3DObjectContainer() override;

    // The object first, then the visible children.
    void Draw(DWORD dwValue) override;
    // As Draw, with the object pointed at the given matrix.
    void DrawWithMatrix(float* pMatrix) override;
    virtual void SetObject(C3DObject* pObject);
    // Given to the object's stage 0 before drawing; null keeps the object's own.
    virtual void SetTexture(C3DTexture* pTexture);
    // -1 draws every part.
    virtual void SetPart(int32_t iPart);
    virtual C3DObject* GetObject();
    virtual C3DTexture* GetTexture();
    virtual int32_t GetPart();

    C3DObject* m_pObject;   // not owned
    C3DTexture* m_pTexture; // not owned
    int32_t m_iPart;

private:
    void DrawObject(float* pMatrix);
};
