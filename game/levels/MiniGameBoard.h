// What the SHOOT, SLIDING and MATCH3 levels share: random draws, a grid of cells on the screen, whole-cell drag
// releases, the board and frame quads, scene parts drawn by kind, the score texts and the level-file checks.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/3DMath.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SGameData;
struct SSceneObject;
class C3DObject;
class C3DTexture;
class CStream;
class CHiddenObjectsWorld;

// A draw below m: floor(GetRandom() x m / 2^32); 0 when m is 0 or less (nothing to draw from).
INT DrawBelow(SSharedInfos* pSharedInfos, INT m);

// The cells of a board as drawn: cells of w x h from the origin, moved by the scene's translation.
struct SBoardGrid
{
    INT iColumns, iRows;
    FLOAT fCellWidth, fCellHeight;
    FLOAT fLeft, fTop; // the origin plus the translation

    vec3 Centre(INT iColumn, INT iRow) const;
    // The cell strictly inside whose borders (x, y) lies; false outside the grid.
    bool Hit(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow) const;
    // The first and last column (piColumns[0], [1]) and row (piRows[0], [1]) whose cells, borders included, hold
    // (x, y): the same one inside a cell, two neighbours on the border between them. False outside the grid and on
    // its outer edge.
    bool Touching(FLOAT fX, FLOAT fY, INT piColumns[2], INT piRows[2]) const;
    // (x, y) held to the grid's rectangle.
    void Clamp(FLOAT* pfX, FLOAT* pfY) const;
};

// A grid of the given cells whose origin is moved by the translation of the scene matrix.
SBoardGrid MakeBoardGrid(const SGameData* pData, INT iColumns, INT iRows, FLOAT fCellWidth, FLOAT fCellHeight,
                         FLOAT fOriginX, FLOAT fOriginY);

// The whole cells of a drag released at (ox, oy) with cells of w x h, tested up, left, right, down: an offset
// beyond half a cell moves one cell, and one more for every further whole cell it passes. bVertical and
// bHorizontal allow the axes. False (and no move) when every offset lies within half a cell.
bool ReleasedCells(FLOAT fOffsetX, FLOAT fOffsetY, FLOAT fCellWidth, FLOAT fCellHeight, bool bVertical,
                   bool bHorizontal, INT* piColumns, INT* piRows);

// The area box of a board, from one part of the scene mesh: its untransformed bounding box and first
// texture-coordinate box. False when the part is beyond the mesh.
struct SBoardArea
{
    FLOAT x0, y0, x1, y1;
    FLOAT uMin, vMin, uMax, vMax;
};
bool GetBoardArea(C3DObject* pSceneMesh, DWORD dwAreaPart, SBoardArea* pArea);

// The ring of eight triangles between the background's edges and the area (W x H the background object size),
// and the quad of the area, both in scene units with texture coordinates (x / W, y / H) and the texture given.
HRESULT BuildFrameRing(C3DObject* pFrame, const SBoardArea& area, FLOAT fWidth, FLOAT fHeight, C3DTexture* pTexture);
HRESULT BuildBoardQuad(C3DObject* pBoard, const SBoardArea& area, FLOAT fWidth, FLOAT fHeight, C3DTexture* pTexture);

// A mesh of columns x rows parts, part c + r x columns a quad of w x h centred on its origin showing cell (c, r)
// of the texture box; with a mask only the cells whose entry is not 0 get a quad. Then the texture.
HRESULT BuildCellQuads(C3DObject* pMesh, INT iColumns, INT iRows, FLOAT fWidth, FLOAT fHeight, FLOAT uMin, FLOAT vMin,
                       FLOAT uMax, FLOAT vMax, const WORD* pwMask, C3DTexture* pTexture);

// Destroys the meshes (their textures cleared first) and the textures through the world's renderer and nulls
// them; without a renderer nothing is destroyed.
void DestroyEngineObjects(SSharedInfos* pSharedInfos, std::initializer_list<C3DObject**> meshes,
                          std::initializer_list<C3DTexture**> textures);
// Empties the meshes (their textures cleared) and the textures; the objects stay for the next level entry.
void ReleaseEngineObjects(std::initializer_list<C3DObject*> meshes, std::initializer_list<C3DTexture*> textures);

// Loads a pack texture named in a level file into pTexture; an empty name loads nothing and succeeds.
HRESULT LoadNamedTexture(SSharedInfos* pSharedInfos, C3DTexture* pTexture, const char* pszName);

// The scene mesh's parts of the objects that pfWanted takes (by kind), in object order, by the objects' fade
// rule: white with the object's alpha while it fades, opaque when visible, not drawn otherwise.
void DrawSceneObjects(C3DObject* pSceneMesh, const SSceneObject* pObjects, DWORD dwObjectCount,
                      bool (*pfWanted)(DWORD dwKind));

// The "%d/%d" counter of score and goal at a point of the scene (carried through the scene matrix), centred,
// in the world's font colour at the timer font size.
void DrawScoreCounter(CHiddenObjectsWorld* pWorld, const SGameData* pData, const vec3& vCounter, INT iScore, INT iGoal);
// A score pop-up: "+%d" in green or "%d" in red with the alpha of its life, rising half a timer-font height as it
// fades, at 1.5 times the timer font size; nothing for a change of 0.
void DrawScorePopup(CHiddenObjectsWorld* pWorld, const SGameData* pData, const vec3& vAt, INT iChange, FLOAT fLife);

// Makes the stage's sounds ready (not looping) through the sounds manager; -1 is no sound.
void AddStageSounds(CHiddenObjectsWorld* pWorld, const SHORT* pnSounds, DWORD dwCount);

// a + b held to the range of an INT (scores and points come from files and saves).
INT AddScore(INT iScore, int64_t nChange);

// The step of a fade or a life of fSeconds over fStep seconds; a time of 0 or less (or none) ends at once.
FLOAT FadeStep(FLOAT fStep, FLOAT fSeconds);

// The SOLVE and SKIP charges of a progress record (two f32).
bool WriteCharges(CStream* pStream, const SGameData* pData);
// Read into *pfSolve and *pfSkip; false at a short read or a value that is not a number.
bool ReadCharges(CStream* pStream, FLOAT* pfSolve, FLOAT* pfSkip);

// Next-stage and next-level fields of a stage: -1, a stage of the level, or a level (the level count ends the
// game). Without a world the level is not checked.
bool IsNextStageValid(INT iNextStage, DWORD dwStageCount);
bool IsNextLevelValid(INT iNextLevel, const CHiddenObjectsWorld* pWorld);
