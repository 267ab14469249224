// The shared-infos block a renderer test starts from.
#include "support/RendererInfos.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

// Fills the screen, view, render state and matrix fields of the block, and uses the caller's math
// object to set the matrices to identity. The block keeps that pointer, so the object must outlive
// it; fields not set here keep the caller's values.
void FillRendererTestInfos(SSharedInfos* p, C3DMath* pMath, int iWindowWidth, int iWindowHeight)
{
    p->m_pMath = pMath;
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    // A 1280 x 960 window gives 1.25 on both axes.
    p->m_fScaleX = (float)iWindowWidth / 1024.0f;
    p->m_fScaleY = (float)iWindowHeight / 768.0f;
    p->m_fScaleZ = 1.0f;
    p->m_wRealWidth = (WORD)iWindowWidth;
    p->m_wRealHeight = (WORD)iWindowHeight;
    p->m_byColorDepth = 32;
    p->m_iOrientation = 1;
    p->m_fViewNear = 1.0f;
    p->m_fViewFar = 20000.0f;
    p->m_fViewNearScreen = -1000.0f;
    p->m_fViewFarScreen = 1000.0f;
    p->m_fViewDegField = 45.0f;
    p->m_bAlpha[0] = p->m_bAlpha[1] = 1;
    p->m_bDepthWrite[0] = p->m_bDepthWrite[1] = 1;
    p->m_dwClearColor = 0xFF000000;
    pMath->MatrixIdentity(p->m_matView);
    pMath->MatrixIdentity(p->m_matViewInverse);
    pMath->MatrixIdentity(p->m_matViewScreen);
    pMath->MatrixIdentity(p->m_matProjection3D);
    pMath->MatrixIdentity(p->m_matProjectionScreen);
}
