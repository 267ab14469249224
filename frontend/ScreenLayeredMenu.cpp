// CScreenLayeredMenu: the title screens' layers, their file part, model and zoom, move and parallax drawing.
#include "frontend/ScreenLayeredMenu.h"

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DObject.h"
#include "game/GameData.h"

namespace
{
constexpr float kZoomStep = 0.01f;
// At a time factor of 1 the progress goes 0.5, 1.0, 1.5, so a move ends on the third update.
constexpr float kMoveStep = 0.5f;
// Base x, base y and the kept value after the layers.
constexpr DWORD kTrailerBytes = 12;

// The order of the reads is the record's layout and must match WriteLayer. A record takes 4 + 4 x
// 1 + 3 x 4 = 20 bytes, which LAYER_RECORD_BYTES has to agree with for the size check in
// ReadLayers.
bool ReadLayer(CStream* pStream, SLayer* pOut)
{
    return ReadU32(pStream, &pOut->dwPart) && ReadU8(pStream, &pOut->bHideWhileZooming) &&
           ReadU8(pStream, &pOut->bHideOnMenuPages) && ReadU8(pStream, &pOut->abyUnused[0]) &&
           ReadU8(pStream, &pOut->abyUnused[1]) && ReadF32(pStream, &pOut->fZoom) &&
           ReadF32(pStream, &pOut->fParallaxX) && ReadF32(pStream, &pOut->fParallaxY);
}

bool WriteLayer(CStream* pStream, const SLayer& layer)
{
    return WriteU32(pStream, layer.dwPart) && WriteU8(pStream, layer.bHideWhileZooming) &&
           WriteU8(pStream, layer.bHideOnMenuPages) && WriteU8(pStream, layer.abyUnused[0]) &&
           WriteU8(pStream, layer.abyUnused[1]) && WriteF32(pStream, layer.fZoom) &&
           WriteF32(pStream, layer.fParallaxX) && WriteF32(pStream, layer.fParallaxY);
}

// Advances a progress; true (and back to 0) once it passes 1.
bool Advance(FLOAT* pfProgress, float fStep)
{
    *pfProgress += fStep;
    // Exactly 1 does not count as passed, so the end position is still drawn before the progress
    // returns to 0.
    if (*pfProgress <= 1.0f)
        return false;
    *pfProgress = 0.0f;
    return true;
}
} // namespace

CScreenLayeredMenu::CScreenLayeredMenu(SSharedInfos* pSharedInfos, WORD wIndex)
    : CSceneObjectsElement(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_LAYERED_SCREEN;
}

CScreenLayeredMenu::~CScreenLayeredMenu()
{
    FreeLayers();
}

void CScreenLayeredMenu::FreeLayers()
{
    delete[] m_pLayers;
    m_pLayers = nullptr;
    m_nLayers = 0;
}

HRESULT CScreenLayeredMenu::Release()
{
    FreeLayers();
    return CSceneObjectsElement::Release();
}

// The mesh object must exist before this call; here it is only filled. With the prefix "game" and
// index 2 the file is "game_menu_2.obj.3dx".
HRESULT CScreenLayeredMenu::LoadFiles()
{
    WCHAR szName[MAX_PATH];
    if (!m_pSceneMesh || FormatString(szName, MAX_PATH, u"%s_menu_%d.obj.3dx",
                                      m_pSharedInfos->m_pGameData->m_szRawPrefix, static_cast<INT>(m_wIndex)) < 0)
        return RESULT_FAILED;
    if (Load3DObject(m_pSceneMesh, szName) < 0)
        return RESULT_FAILED;
    return CSceneObjectsElement::LoadFiles();
}

HRESULT CScreenLayeredMenu::UnloadFiles()
{
    // The reverse of LoadFiles: the base goes first. The mesh is released even when the base
    // fails, and the base's result is still returned.
    const HRESULT hr = CSceneObjectsElement::UnloadFiles();
    if (m_pSceneMesh)
        m_pSceneMesh->Release();
    return hr;
}

HRESULT CScreenLayeredMenu::ReadDefinition(CStream* pStream)
{
    // The layers follow the base's fields in the same stream, so the base has to read first.
    if (CSceneObjectsElement::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    return ReadLayers(pStream);
}

HRESULT CScreenLayeredMenu::ReadLayers(CStream* pStream)
{
    DWORD nLayers = 0;
    if (!pStream || !ReadU32(pStream, &nLayers))
        return RESULT_FAILED;
    const DWORD nLeft = pStream->GetBytesLeft();
    // Refuses a count the stream cannot hold: with 112 bytes left and records of 20, at most (112
    // - 12) / 20 = 5 layers pass. The test against the trailer comes first so that the unsigned
    // subtraction cannot wrap, and dividing avoids the overflow that multiplying a huge count
    // would bring.
    if (nLeft != STREAM_BYTES_UNKNOWN &&
        (nLeft < kTrailerBytes || nLayers > (nLeft - kTrailerBytes) / LAYER_RECORD_BYTES))
        return RESULT_FAILED;
    // Read one by one, so that a stream that cannot tell its size still sizes nothing beyond what it holds.
    std::vector<SLayer> layers;
    for (DWORD i = 0; i < nLayers; ++i)
    {
        SLayer layer{};
        if (!ReadLayer(pStream, &layer))
            return RESULT_FAILED;
        layers.push_back(layer);
    }
    FLOAT fBaseX = 0.0f, fBaseY = 0.0f;
    DWORD dwKept = 0;
    if (!ReadF32(pStream, &fBaseX) || !ReadF32(pStream, &fBaseY) || !ReadU32(pStream, &dwKept))
        return RESULT_FAILED;

    SLayer* pLayers = nullptr;
    if (nLayers)
    {
        pLayers = new (std::nothrow) SLayer[nLayers];
        if (!pLayers)
            return RESULT_FAILED;
        std::copy(layers.begin(), layers.end(), pLayers);
    }
    // The members change only after everything has been read and allocated, so a failed read
    // leaves the old layers in place.
    FreeLayers();
    m_pLayers = pLayers;
    m_nLayers = nLayers;
    m_fBaseX = fBaseX;
    m_fBaseY = fBaseY;
    m_dwKept = dwKept;
    return RESULT_OK;
}

// Writes what ReadLayers reads, in the same order: the count, the records, the base position and
// the kept value. A null pLayers is accepted only for zero layers. A failure part way leaves the
// fields already written in the stream.
HRESULT CScreenLayeredMenu::WriteLayers(CStream* pStream, const SLayer* pLayers, DWORD nLayers, FLOAT fBaseX,
                                        FLOAT fBaseY, DWORD dwKept)
{
    if (!pStream || (nLayers && !pLayers) || !WriteU32(pStream, nLayers))
        return RESULT_FAILED;
    for (DWORD i = 0; i < nLayers; ++i)
        if (!WriteLayer(pStream, pLayers[i]))
            return RESULT_FAILED;
    if (!WriteF32(pStream, fBaseX) || !WriteF32(pStream, fBaseY) || !WriteU32(pStream, dwKept))
        return RESULT_FAILED;
    return RESULT_OK;
}

// The zooms and the move share this one progress, so it must be back at 0 before another of them
// starts.
void CScreenLayeredMenu::ResetProgress()
{
    m_fTransition = 0.0f;
}

void CScreenLayeredMenu::RenderLayers(FLOAT fOffsetX, FLOAT fOffsetY, FLOAT fZoom, BYTE bSkipZoomHidden,
                                      BYTE bSkipMenuHidden)
{
    if (!m_pSceneMesh || !m_pLayers)
        return;
    const SGameData* pGame = m_pSharedInfos->m_pGameData;
    for (DWORD i = 0; i < m_nLayers; ++i)
    {
        const SLayer& layer = m_pLayers[i];
        // A part number from the file may lie past the mesh's parts; such a layer is skipped.
        if ((bSkipZoomHidden && layer.bHideWhileZooming) || (bSkipMenuHidden && layer.bHideOnMenuPages) ||
            layer.dwPart >= m_pSceneMesh->m_dwPartCount)
            continue;
        // Each layer starts again from the scene matrix; otherwise the shifts and scales of the
        // layers before it would add up.
        m_pSceneMesh->ResetMatrixPointer();
        m_pSceneMesh->SetMatrix(pGame->m_matScene);
        // Parallax scales only the offset and not the base: with a base of 10, an offset of 4 and
        // a parallax of 0.5 the layer lies at 12.
        const vec3 vShift{m_fBaseX + fOffsetX * layer.fParallaxX, m_fBaseY + fOffsetY * layer.fParallaxY, 0.0f};
        m_pSceneMesh->Translate(&vShift);
        // At fZoom 0 a layer keeps its plain size; at 1 a layer zoom of 0.2 enlarges it to 1.2.
        m_pSceneMesh->ScaleUniform(fZoom * layer.fZoom + 1.0f);
        m_pSceneMesh->DrawPart(layer.dwPart);
    }
}

INT CScreenLayeredMenu::UpdateZoomIn()
{
    return Advance(&m_fTransition, kZoomStep * static_cast<float>(m_pSharedInfos->m_dTimeFactor)) ? 1 : 0;
}

void CScreenLayeredMenu::RenderZoomIn()
{
    // The sine slows the zoom towards its end: a progress of 0.5 already gives 0.71. It finishes
    // at 1, the zoom RenderStill uses, so the change to the still picture does not jump.
    RenderLayers(0.0f, 0.0f, std::sin(m_fTransition * std::numbers::pi_v<float> * 0.5f), 1, 0);
}

void CScreenLayeredMenu::RenderZoomOut()
{
    // Runs from 2 down to 1 with the same easing, so it also ends at RenderStill's zoom.
    RenderLayers(0.0f, 0.0f, 2.0f - std::sin(m_fTransition * std::numbers::pi_v<float> * 0.5f), 1, 0);
}

INT CScreenLayeredMenu::UpdateMove()
{
    return Advance(&m_fTransition, kMoveStep * static_cast<float>(m_pSharedInfos->m_dTimeFactor)) ? 1 : 0;
}

void CScreenLayeredMenu::RenderMove()
{
    // The offset grows evenly from 0 to m_vMoveTarget, and each layer follows it by its own
    // parallax.
    RenderLayers(m_fTransition * m_vMoveTarget.x, m_fTransition * m_vMoveTarget.y, 1.0f, 1, 0);
}

void CScreenLayeredMenu::RenderStill(BYTE bSkipZoomHidden, BYTE bSkipMenuHidden)
{
    const vec3& vLook = m_pSharedInfos->m_pGameData->m_vLook;
    RenderLayers(vLook.x, vLook.y, 1.0f, bSkipZoomHidden, bSkipMenuHidden);
}
