// C3DView: projection matrices of 3D and screen drawing, screen orientation, viewport and scissor.
#include "engine/render/3DView.h"

#include <utility>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

namespace
{
// The view's own constant for degrees to radians.
const double DEG_TO_RAD = 0.017453292522222223;
} // namespace

// Builds the 3D and the screen projection matrix in the shared infos from the virtual sizes, the
// view settings and the orientation angle. Both orientation setters exchange a pair of sizes when
// the turn changes between straight and quarter, and then run SetupProjections. The load, gamma,
// viewport and scissor methods do nothing here and return 0; being virtual, they can be overridden
// with device work.
C3DView::C3DView(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_iOrientation(1), m_fAngle(0), m_bSizesSwapped(0)
{
}

C3DView::~C3DView() = default;

HRESULT C3DView::Load()
{
    return 0;
}

HRESULT C3DView::Unload()
{
    return 0;
}

void C3DView::PushViewMatrix()
{
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    float inverse[16];
    // The inverse is built in a local array and then copied to the shared matrix, which other code
    // reads as the inverse of m_matView.
    pMath->MatrixInverse(inverse, nullptr, m_pSharedInfos->m_matView);
    for (int i = 0; i < 16; ++i)
        m_pSharedInfos->m_matViewInverse[i] = inverse[i];
}

void C3DView::UseProjection3D() {}

void C3DView::UseProjectionScreen() {}

HRESULT C3DView::ApplyGamma()
{
    return 0;
}

HRESULT C3DView::ResetView()
{
    m_pSharedInfos->m_pMath->MatrixIdentity(m_pSharedInfos->m_matViewInverse);
    PushViewMatrix();
    return 0;
}

HRESULT C3DView::SetupProjections()
{
    SSharedInfos* p = m_pSharedInfos;
    C3DMath* pMath = p->m_pMath;
    const float w = static_cast<float>(p->m_wVirtualWidth);
    const float h = static_cast<float>(p->m_wVirtualHeight);
    // Both sizes are floats by now, so 800 x 600 gives 1.333; dividing the WORD values would give
    // 1.
    p->m_fAspect = w / h;

    // Starting from identity keeps repeated calls from adding to the previous projection.
    pMath->MatrixIdentity(p->m_matProjection3D);
    pMath->MatrixPerspectiveLH(p->m_matProjection3D, static_cast<float>(p->m_fViewDegField * DEG_TO_RAD), p->m_fAspect,
                               p->m_fViewNear, p->m_fViewFar);
    pMath->MatrixRotateLocalZ(p->m_matProjection3D, m_fAngle);

    pMath->MatrixIdentity(p->m_matProjectionScreen);
    // For a quarter turn w and h are expected to be exchanged already: a landscape 800 x 600
    // arrives as w = 600, h = 800, so the offsets -h / 2 and -w / 2 are -400 and -300, the same as
    // in the straight case.
    if (m_iOrientation == 3 || m_iOrientation == 4)
    {
        pMath->MatrixOrtho(p->m_matProjectionScreen, 0, -w, -h, 0, p->m_fViewNearScreen, p->m_fViewFarScreen);
        pMath->MatrixRotateLocalZ(p->m_matProjectionScreen, m_fAngle);
        pMath->MatrixTranslate(p->m_matProjectionScreen, -h / 2, -w / 2, 0);
    }
    else
    {
        pMath->MatrixOrtho(p->m_matProjectionScreen, 0, w, h, 0, p->m_fViewNearScreen, p->m_fViewFarScreen);
        pMath->MatrixRotateLocalZ(p->m_matProjectionScreen, m_fAngle);
        pMath->MatrixTranslate(p->m_matProjectionScreen, -w / 2, -h / 2, 0);
    }
    UseProjection3D();
    return 0;
}

HRESULT C3DView::SetOrientation(INT iOrientation)
{
    SSharedInfos* p = m_pSharedInfos;
    m_iOrientation = iOrientation;
    const bool bQuarter = iOrientation == 3 || iOrientation == 4;
    const bool bStraight = iOrientation == 1 || iOrientation == 2;
    // The flag makes the exchange happen once per change of kind: from 800 x 600, orientation 3
    // gives 600 x 800, going on to 4 leaves that alone, and 1 brings back 800 x 600.
    if ((bQuarter && !m_bSizesSwapped) || (bStraight && m_bSizesSwapped))
    {
        std::swap(p->m_wVirtualWidth, p->m_wVirtualHeight);
        m_bSizesSwapped = bQuarter ? 1 : 0;
    }
    // Must follow the exchange, because the aspect and the screen bounds are read from the virtual
    // sizes.
    SetupProjections();
    return SetViewport(0, 0, p->m_wVirtualWidth, p->m_wVirtualHeight);
}

float C3DView::SetOrientationAngle(INT iOrientation)
{
    SSharedInfos* p = m_pSharedInfos;
    m_iOrientation = iOrientation;
    switch (iOrientation)
    {
    case 1:
    case 2:
        m_fAngle = iOrientation == 1 ? 0.0f : 3.1415927f;
        if (m_bSizesSwapped)
        {
            std::swap(p->m_wRealWidth, p->m_wRealHeight);
            m_bSizesSwapped = 0;
        }
        break;
    case 3:
    case 4:
        m_fAngle = iOrientation == 3 ? -1.5707964f : 1.5707964f;
        if (!m_bSizesSwapped)
        {
            std::swap(p->m_wRealWidth, p->m_wRealHeight);
            m_bSizesSwapped = 1;
        }
        break;
    // Other values keep the previous angle and sizes, yet the projections are still rebuilt below.
    default:
        break;
    }
    SetupProjections();
    return m_fAngle;
}

HRESULT C3DView::ResetViewport()
{
    SetViewport(0, 0, m_pSharedInfos->m_wRealWidth, m_pSharedInfos->m_wRealHeight);
    return 0;
}

HRESULT C3DView::SetViewport(WORD, WORD, WORD, WORD)
{
    return 0;
}

HRESULT C3DView::DisableScissor()
{
    return 0;
}

HRESULT C3DView::SetScissor(WORD, WORD, WORD, WORD)
{
    return 0;
}
