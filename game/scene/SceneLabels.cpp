// CSceneLabels: the speaker labels beside the popup texts: their file and their slide-in.
#include "game/scene/SceneLabels.h"

#include <cstdint>
#include <memory>
#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DObject.h"
#include "game/GameData.h"

// Reads a table of labels and draws single labels from it, sliding sideways into place. The base
// Init creates the scene mesh that LoadFiles fills, so Init comes first. ReadDefinition lets the
// base read its part of the stream and then replaces the label table, which ShowLabel combines
// with the mesh and the background matrix from the game data. WriteLabelsFile writes the fields in
// the order ReadDefinition reads them, so the two change together.
CSceneLabels::CSceneLabels(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_LABELS;
}

CSceneLabels::~CSceneLabels()
{
    delete[] m_pLabels;
}

HRESULT CSceneLabels::Init()
{
    return CSceneObjectsElement::Init();
}

HRESULT CSceneLabels::Release()
{
    delete[] m_pLabels;
    // Cleared because the destructor deletes the table again.
    m_pLabels = nullptr;
    m_dwLabelCount = 0;
    return CSceneObjectsElement::Release();
}

HRESULT CSceneLabels::LoadFiles()
{
    if (LoadElementMesh(m_pSceneMesh, u"%s_labels_%d.obj.3dx") < 0)
        return RESULT_FAILED;
    m_bLoaded = 1;
    return RESULT_OK;
}

HRESULT CSceneLabels::ReadDefinition(CStream* pStream)
{
    if (CSceneObjectsElement::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    DWORD n = 0;
    if (!ReadU32(pStream, &n))
        return FailRead("label count");
    // A record takes 4 + 2 + 12 + 4 = 22 bytes, so a count of 3 needs 66 bytes left in the stream.
    if (StreamHasFewer(pStream, uint64_t(n) * LABEL_RECORD_BYTES))
        return FailRead("label count %u", unsigned(n));
    std::unique_ptr<SSceneLabel[]> labels(n ? new (std::nothrow) SSceneLabel[n]() : nullptr);
    if (n && !labels)
        return FailRead("label count %u", unsigned(n));
    for (DWORD i = 0; i < n; ++i)
    {
        SSceneLabel& l = labels[i];
        if (!ReadU32(pStream, &l.dwPart) || !ReadU16(pStream, &l.wWidth) || !ReadU32s(pStream, l.dwReserved, 3) ||
            !ReadU32(pStream, &l.dwSide))
            return FailRead("label %u", unsigned(i));
    }
    // The old labels go only after every record has been read. A failure above keeps them,
    // although the base has by then replaced its own tables.
    delete[] m_pLabels;
    m_pLabels = labels.release();
    m_dwLabelCount = n;
    return RESULT_OK;
}

// With a width of 200, a left label is shifted by -200 at progress 0, by -50 at 0.75 and by 0 at
// 1; a right label mirrors this. Any other side value draws the label in place.
void CSceneLabels::ShowLabel(DWORD dwLabel, FLOAT fProgress)
{
    const SGameData* pData = GetGameData();
    if (dwLabel >= m_dwLabelCount || !pData || !m_pSceneMesh)
        return;
    const SSceneLabel& l = m_pLabels[dwLabel];
    if (!m_pSceneMesh->m_pIndex || l.dwPart >= m_pSceneMesh->m_pIndex->m_dwPartCount)
        return;
    const FLOAT w = l.wWidth;
    FLOAT m[16];
    // Works on a copy, since the background matrix belongs to the shared game data.
    for (int i = 0; i < 16; ++i)
        m[i] = pData->m_matBackground[i];
    // A left label comes in from one width off to the left, a right one from one width off to the right.
    if (l.dwSide == LABEL_FROM_LEFT)
        m[12] += w * fProgress - w;
    else if (l.dwSide == LABEL_FROM_RIGHT)
        m[12] += w - w * fProgress;
    m_pSceneMesh->SetMatrix(m);
    m_pSceneMesh->SetColor(0xFFFFFFFFu);
    m_pSceneMesh->DrawPart(l.dwPart);
}

bool WriteLabelsFile(CStream* pStream, const std::vector<SSceneLabel>& labels)
{
    if (!WriteU32(pStream, DWORD(labels.size())))
        return false;
    for (const SSceneLabel& l : labels)
        if (!WriteU32(pStream, l.dwPart) || !WriteU16(pStream, l.wWidth) || !WriteU32s(pStream, l.dwReserved, 3) ||
            !WriteU32(pStream, l.dwSide))
            return false;
    return true;
}
