// C3DCallbackContainer: hands position, colour, scales, value and data to the owner's draw function.
#include "engine/render/3DCallbackContainer.h"

#include <cmath>
#include <new>

#include "engine/core/Text.h"

// Calls an owner's function at draw time with the container's position, colour, scales, value and
// data, then lets the base class draw the children. A new container has no callback and both scale
// factors at zero, so SetCallback and SetScale must come before the callback can receive useful
// scales. SetData and SetText share one data pointer, and an ownership flag records whether the
// container must free it.
C3DCallbackContainer::C3DCallbackContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot)
    : C3DContainer(pSharedInfos, dwIdWord, bRoot), m_pfCallback(nullptr), m_pUserData(nullptr), m_fFactorX(0.0f),
      m_fFactorY(0.0f), m_wValue(0), m_wValue2(0), m_bOwnsData(0), m_pData(nullptr)
{
}

C3DCallbackContainer::~C3DCallbackContainer()
{
    FreeOwnedText();
}

// Only SetText sets the flag, always for a WCHAR array, which is why the cast and delete[] fit.
// Clearing both fields makes a second call harmless.
void C3DCallbackContainer::FreeOwnedText()
{
    if (m_bOwnsData)
        delete[] static_cast<WCHAR*>(m_pData);
    m_bOwnsData = 0;
    m_pData = nullptr;
}

void C3DCallbackContainer::CallBack(const vec3* pPosition)
{
    if (!m_pfCallback)
        return;
    // The scales are the lengths of the world matrix's x and y axis rows.
    const float* m = m_matWorld;
    // An x axis row of (3, 4, 0) has length 5; with a factor of 2 the callback gets 10.
    const float afScale[2] = {std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * m_fFactorX,
                              std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]) * m_fFactorY};
    m_pfCallback(pPosition, m_dwColor, afScale, m_wValue, m_pData, m_pUserData);
}

void C3DCallbackContainer::Draw(DWORD dwValue)
{
    CallBack(&m_vWorldPosition);
    C3DContainer::Draw(dwValue);
}

void C3DCallbackContainer::DrawWithMatrix(float* pMatrix)
{
    // Only the position comes from the given matrix; CallBack still takes the scales from
    // m_matWorld.
    const vec3 vPosition{pMatrix[12], pMatrix[13], pMatrix[14]};
    CallBack(&vPosition);
    C3DContainer::DrawWithMatrix(pMatrix);
}

void C3DCallbackContainer::SetCallback(PFCONTAINERDRAW pfCallback)
{
    m_pfCallback = pfCallback;
}

void C3DCallbackContainer::SetUserData(void* pUserData)
{
    m_pUserData = pUserData;
}

void C3DCallbackContainer::SetScale(float fFactorX, float fFactorY)
{
    m_fFactorX = fFactorX;
    m_fFactorY = fFactorY;
}

void C3DCallbackContainer::SetValue(WORD wValue)
{
    m_wValue = wValue;
}

void C3DCallbackContainer::SetValue2(WORD wValue2)
{
    m_wValue2 = wValue2;
}

void C3DCallbackContainer::SetData(void* pData)
{
    FreeOwnedText();
    m_pData = pData;
}

// The old text goes first, so a null text or a failed allocation leaves the data pointer null.
void C3DCallbackContainer::SetText(const WCHAR* pszText)
{
    FreeOwnedText();
    if (!pszText)
        return;
    const size_t n = GetWideStringLength(pszText);
    // One more than the length for the terminator: "AB" takes 3 elements.
    WCHAR* pCopy = new (std::nothrow) WCHAR[n + 1];
    if (!pCopy)
        return;
    CopyString(pCopy, n + 1, pszText);
    m_pData = pCopy;
    m_bOwnsData = 1;
}

WORD C3DCallbackContainer::GetValue2()
{
    return m_wValue2;
}

void* C3DCallbackContainer::GetData()
{
    return m_pData;
}
