// C3DCallbackContainer: container that calls an owner's function at draw time (text is drawn that way).
#pragma once

#include "engine/render/3DContainer.h"

// Draw callback: world position, ARGB colour, the two scales (world x and y scale times the factors), the
// value, the data pointer and the user data.
typedef void (*PFCONTAINERDRAW)(const vec3* pPosition, DWORD dwColor, const float* pScale, DWORD dwValue, void* pData,
                                void* pUserData);

class C3DCallbackContainer : public C3DContainer
{
public:
    C3DCallbackContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot);
    // Frees an owned text.
    ~C3DCallbackContainer() override;

    // The callback first, then the visible children.
    void Draw(DWORD dwValue) override;
    // As Draw, with the translation of the given matrix as the position.
    void DrawWithMatrix(float* pMatrix) override;
    virtual void SetCallback(PFCONTAINERDRAW pfCallback);
    virtual void SetUserData(void* pUserData);
    virtual void SetScale(float fFactorX, float fFactorY);
    virtual void SetValue(WORD wValue);
    virtual void SetValue2(WORD wValue2);
    // Not owned; frees an owned text first.
    virtual void SetData(void* pData);
    // Keeps an own copy of the text with its terminating zero.
    virtual void SetText(const WCHAR* pszText);
    virtual WORD GetValue2();
    virtual void* GetData();

    PFCONTAINERDRAW m_pfCallback;
    void* m_pUserData;
    float m_fFactorX;
    float m_fFactorY;
    WORD m_wValue;
    WORD m_wValue2;
    BYTE m_bOwnsData;
    void* m_pData;

private:
    void CallBack(const vec3* pPosition);
    void FreeOwnedText();
};
