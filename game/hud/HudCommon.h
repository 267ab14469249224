// Small pieces the in-game interface components share: quads, object release, alpha bytes and sounds.
#pragma once

#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;
class C3DObject;
class C3DTexture;
class CHiddenObjectsWorld;
class CLevel;

// The game's screen quad: vertices (-h, -h), (h, -h), (-h, h), (h, h) from dwFirstVertex on, white, z 0, with the
// texture rectangle (u0, v0) to (u1, v1) in the same corner order.
void SetHudQuad(C3DObject* pObject, DWORD dwFirstVertex, FLOAT fHalfWidth, FLOAT fHalfHeight, FLOAT fU0, FLOAT fV0,
                FLOAT fU1, FLOAT fV1, DWORD dwColor = 0xFFFFFFFF);
// Part dwPart as one four-vertex strip from vertex and index 4 x dwPart, counted from its base vertex.
void SetHudQuadPart(C3DObject* pObject, DWORD dwPart);
// A new object of one white quad of the given half size and texture rectangle (SetHudQuad), part 0; null when the
// renderer makes none.
C3DObject* MakeHudQuadObject(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwRenderFlags, FLOAT fHalfWidth,
                             FLOAT fHalfHeight, FLOAT fU0, FLOAT fV0, FLOAT fU1, FLOAT fV1);
// Gives the object back to the renderer that made it and forgets it.
void DestroyHudObject(SSharedInfos* pSharedInfos, C3DObject** ppObject);
// Gives each texture back to the renderer and forgets it.
void DestroyHudTextures(SSharedInfos* pSharedInfos, C3DTexture** ppTextures, DWORD dwCount);
// 0 to 1 as an alpha byte (truncated); anything outside, or not a number, is held to the range.
BYTE AlphaByte(FLOAT fAlpha);
// A sound-index file of the hint or the stars: the data header with the application name, then the u32 index.
HRESULT WriteHudSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex);
// The game's text of a string index ("MISSING GAME STRING !!!" outside the table); empty without strings.
const WCHAR* HudGameString(SSharedInfos* pSharedInfos, INT iIndex);
// With the indexed (charset) font every unit is a symbol index: turns the text, in place, into its characters.
// Other fonts take the text as it is.
void DecodeForFont(SSharedInfos* pSharedInfos, WCHAR* pszText);
// The game world, or null when the world is another kind.
CHiddenObjectsWorld* GameWorld(SSharedInfos* pSharedInfos);
// The level being played, or null (no game world, no level, or an index beyond the levels).
CLevel* CurrentLevel(SSharedInfos* pSharedInfos);
// Plays sound entry wSound of the sounds manager: nothing without an audio engine, for 0xFFFF or with the sounds
// volume at 0; an index beyond the table plays entry 0.
void PlayHudSound(SSharedInfos* pSharedInfos, WORD wSound);
