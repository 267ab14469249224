// CBorders: the band of one colour around the scene's background picture.
#include "game/hud/Borders.h"

#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "game/GameData.h"
#include "game/hud/HudCommon.h"

// Draws a flat frame of one colour around the background picture and keeps it aligned with the
// scene. Load builds the mesh once from the picture size in the game data, so that size must be
// set before it runs. Update then copies the scene matrix into the mesh, and Render draws with the
// matrix last set.
CBorders::CBorders(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CBorders::~CBorders() = default;

HRESULT CBorders::Load()
{
    m_pBorderObject = m_pSharedInfos->m_pWorld->m_p3DEngine->CreateObject(0x8010, 0x421);
    if (!m_pBorderObject || m_pBorderObject->Create(1, 10, 10) < 0)
        return RESULT_FAILED;
    m_pBorderObject->Lock();
    m_pBorderObject->FillIndices();
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    // Each channel keeps its low 8 bits and is not clamped: 256 becomes 0. Red 255, green 128 and
    // blue 0 give 0xFFFF8000, fully opaque.
    const DWORD r = static_cast<DWORD>(pParam->ReadInt(u"BORDER", u"BORDER_COLOR_R", 255)) & 0xFF;
    const DWORD g = static_cast<DWORD>(pParam->ReadInt(u"BORDER", u"BORDER_COLOR_G", 255)) & 0xFF;
    const DWORD b = static_cast<DWORD>(pParam->ReadInt(u"BORDER", u"BORDER_COLOR_B", 255)) & 0xFF;
    const DWORD dwColor = 0xFF000000 | (r << 16) | (g << 8) | b;
    const FLOAT W = m_pSharedInfos->m_pGameData->m_fBackgroundTextureWidth;
    const FLOAT H = m_pSharedInfos->m_pGameData->m_fBackgroundTextureHeight;
    // Each corner of the picture, then the same corner pushed out by a quarter of the size; the strip closes.
    const FLOAT band[10][2] = {{0, 0}, {-W / 4, -H / 4},    {W, 0}, {5 * W / 4, -H / 4}, {W, H}, {5 * W / 4, 5 * H / 4},
                               {0, H}, {-W / 4, 5 * H / 4}, {0, 0}, {-W / 4, -H / 4}};
    // For a 1024 x 768 picture the outer edge runs from (-256, -192) to (1280, 960). Ten strip
    // vertices make the 8 triangles passed to SetPart.
    for (DWORD i = 0; i < 10; ++i)
        m_pBorderObject->SetVertex(i, band[i][0], band[i][1], 0.0f, dwColor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pBorderObject->SetPart(0, 0, 10, 0, 10, 8, 0, 1, -1);
    m_pBorderObject->Unlock(1);
    return RESULT_OK;
}

HRESULT CBorders::Unload()
{
    DestroyHudObject(m_pSharedInfos, &m_pBorderObject);
    return RESULT_OK;
}

void CBorders::Update()
{
    if (m_pBorderObject)
        m_pBorderObject->SetMatrix(m_pSharedInfos->m_pGameData->m_matScene);
}

void CBorders::Render()
{
    if (m_pBorderObject)
        m_pBorderObject->Draw();
}
