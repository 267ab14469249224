// The shared-infos block a renderer test starts from: the 1,024 x 768 virtual screen on a window of a given size.
#pragma once

class C3DMath;
struct SSharedInfos;

// Fills a zeroed block as the world's load would for a renderer drawing into a window of the given size:
// scales, screen sizes, view settings, alpha and depth writes on, black clear colour, identity matrices.
void FillRendererTestInfos(SSharedInfos* p, C3DMath* pMath, int iWindowWidth, int iWindowHeight);
