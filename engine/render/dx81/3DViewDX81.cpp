// C3DViewDX81: transforms, viewport and gamma ramp through the Direct3D 8 device.
#include "engine/render/dx81/3DViewDX81.h"

#include <cmath>
#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/dx81/3DEngineDX81.h"

namespace
{

// Reinterprets the floats in place, with no copy, so the pointer must address 16 contiguous
// floats.
const D3DMATRIX* AsMatrix(const float* pMatrix)
{
    return reinterpret_cast<const D3DMATRIX*>(pMatrix);
}

} // namespace

static_assert(sizeof(D3DMATRIX) == 16 * sizeof(float), "shared matrices are handed to the device as they are");

C3DViewDX81::C3DViewDX81(SSharedInfos* pSharedInfos) : C3DView(pSharedInfos)
{
    // The ramp stays all zero until ApplyGamma fills it.
    std::memset(&m_gammaRamp, 0, sizeof(m_gammaRamp));
}

C3DViewDX81::~C3DViewDX81() = default;

// Replaces the projection and view transforms together; the world transform is not touched.
// Without a device it does nothing.
void C3DViewDX81::UseProjection3D()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return;
    pDevice->SetTransform(D3DTS_PROJECTION, AsMatrix(m_pSharedInfos->m_matProjection3D));
    pDevice->SetTransform(D3DTS_VIEW, AsMatrix(m_pSharedInfos->m_matViewInverse));
}

void C3DViewDX81::UseProjectionScreen()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return;
    pDevice->SetTransform(D3DTS_PROJECTION, AsMatrix(m_pSharedInfos->m_matProjectionScreen));
    pDevice->SetTransform(D3DTS_VIEW, AsMatrix(m_pSharedInfos->m_matViewScreen));
}

// Larger sums give brighter ramps. A sum of 64 gives e = ln(64 / 255) / ln 0.5, about 1.99, so
// entry 128 is about 65535 * 0.502^1.99, roughly 16,600.
void C3DViewDX81::BuildGammaRamp(INT iInitial, const INT* piCorrect, D3DGAMMARAMP* pRamp)
{
    WORD* pChannels[3] = {pRamp->red, pRamp->green, pRamp->blue};
    for (int c = 0; c < 3; ++c)
    {
        // A sum outside 1 .. 254 has no finite exponent; it is held inside.
        double dSum = (double)piCorrect[c] + (double)iInitial;
        if (dSum < 1.0)
            dSum = 1.0;
        if (dSum > 254.0)
            dSum = 254.0;
        // The clamp above keeps the exponent positive, so entry 0 is 0 and entry 255 is 65535 for
        // every setting.
        const double dExponent = std::log(dSum / 255.0) / std::log(0.5);
        for (int i = 0; i < 256; ++i)
        {
            double dValue = 65535.0 * std::pow((double)i / 255.0, dExponent);
            // Written as a negated test so that a NaN also becomes 0 before the cast to WORD.
            if (!(dValue >= 0.0))
                dValue = 0.0;
            if (dValue > 65535.0)
                dValue = 65535.0;
            pChannels[c][i] = (WORD)dValue;
        }
    }
}

// The ramp is rebuilt even without a device, and the result is RESULT_OK either way.
HRESULT C3DViewDX81::ApplyGamma()
{
    BuildGammaRamp(m_pSharedInfos->m_iGammaInitial, m_pSharedInfos->m_iGammaCorrect, &m_gammaRamp);
    if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
        pDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &m_gammaRamp);
    return RESULT_OK;
}

HRESULT C3DViewDX81::SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight)
{
    // The depth range is fixed at the full 0 to 1.
    D3DVIEWPORT8 viewport{wX, wY, wWidth, wHeight, 0.0f, 1.0f};
    if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
        pDevice->SetViewport(&viewport);
    return RESULT_OK;
}

HRESULT C3DViewDX81::DisableScissor()
{
    return RESULT_OK;
}

// Fails for every rectangle, so a caller can tell that no clipping was set.
HRESULT C3DViewDX81::SetScissor(WORD, WORD, WORD, WORD)
{
    return RESULT_FAILED;
}
