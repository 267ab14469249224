// Procedural shapes of C3DObject::MakeShape: the parameter records of the ten kinds and their builder.
#pragma once

#include "platform/win32/Types.h"

class C3DObject;

enum : DWORD
{
    SHAPE_SPHERE = 1,
    SHAPE_HALF_SPHERE = 2,
    SHAPE_DISC = 3,
    SHAPE_GRID = 4,
    SHAPE_BOX = 5,
    SHAPE_AXIS_CROSS = 6,
    SHAPE_FRUSTUM = 7,
    SHAPE_TERRAIN = 8,
    SHAPE_TUBE = 9,
    SHAPE_RING_DISC = 10,
};

// Every record is a sequence of 32-bit fields; colours are ARGB. A builder that corrects a count writes it back.

// Kinds 1 and 2. Segments are clamped to 3..255.
struct SShapeSphere
{
    FLOAT fRadius;
    DWORD dwSegments;
    DWORD dwColor;
    DWORD dwSpecular;
};

// Kind 3. Segments are raised to at least 3; axis 0 x-y plane, 1 y-z, 2 x-z; texture mode 0 or 1 maps circularly.
struct SShapeDisc
{
    FLOAT fDiameter;
    DWORD dwSegments;
    FLOAT fHeight;
    DWORD dwAxis;
    DWORD dwTextureMode;
    DWORD dwColor;
    DWORD dwSpecular;
    FLOAT fScaleU;
    FLOAT fScaleV;
};

// Kind 4; orientation as the disc's axis.
struct SShapeGrid
{
    FLOAT fWidth;
    FLOAT fHeight;
    DWORD dwColumns;
    DWORD dwRows;
    DWORD dwOrientation;
    DWORD dwColor;
    DWORD dwSpecular;
    FLOAT fRepeatU;
    FLOAT fRepeatV;
};

// Kind 5; modes 0 and 1 face outwards, 2 inwards.
struct SShapeBox
{
    FLOAT fHalfX;
    FLOAT fHalfY;
    FLOAT fHalfZ;
    DWORD dwMode;
    DWORD dwColor;
    DWORD dwSpecular;
    FLOAT fA;
    FLOAT fB;
};

// Kind 6.
struct SShapeAxisCross
{
    FLOAT fLength;
    DWORD dwColorX;
    DWORD dwColorY;
    DWORD dwColorZ;
};

// Kind 7; the angle in radians.
struct SShapeFrustum
{
    DWORD dwSides;
    FLOAT fApexDistance;
    FLOAT fLength;
    FLOAT fAngle;
    DWORD dwApexColor;
    DWORD dwBaseColor;
};

// Kind 8; a tile flag of 0 flattens the borders.
struct SShapeTerrain
{
    FLOAT fSize;
    DWORD dwCells;
    FLOAT fLow;
    FLOAT fHigh;
    DWORD dwTile;
    DWORD dwUnused[2];
    FLOAT fRepeatU;
    FLOAT fRepeatV;
};

// Kind 9; dwOne is overwritten with 1; segments raised to at least 3; axis 0 or 1 vertical, 2 along z.
struct SShapeTube
{
    FLOAT fTopDiameter;
    FLOAT fBottomDiameter;
    FLOAT fHeight;
    DWORD dwOne;
    DWORD dwSegments;
    DWORD dwAxis;
    DWORD dwTextureMode;
    DWORD dwColor;
    DWORD dwSpecular;
    FLOAT fRepeatU;
    FLOAT fValueV;
};

// Kind 10; segments raised to at least 3; axis as the disc's.
struct SShapeRingDisc
{
    FLOAT fDiameter;
    DWORD dwSegments;
    FLOAT fRimHeight;
    FLOAT fRatio;
    DWORD dwRings;
    DWORD dwAxis;
    DWORD dwColor;
    DWORD dwSpecular;
};

static_assert(sizeof(SShapeSphere) == 16 && sizeof(SShapeDisc) == 36 && sizeof(SShapeGrid) == 36 &&
                  sizeof(SShapeBox) == 32 && sizeof(SShapeAxisCross) == 16 && sizeof(SShapeFrustum) == 24 &&
                  sizeof(SShapeTerrain) == 36 && sizeof(SShapeTube) == 44 && sizeof(SShapeRingDisc) == 32,
              "shape records are packed 32-bit fields");

// Fills the object with the shape of a kind (1 to 10) through its own operations. A kind outside 1 to 10, a
// count the shape cannot be built with, or a code outside the listed ones fails and leaves the object unchanged.
HRESULT MakeObjectShape(C3DObject* pObject, DWORD dwKind, void* pParameters);
