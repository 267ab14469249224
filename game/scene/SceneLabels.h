// CSceneLabels: the speaker labels shown beside the popup texts.
#pragma once

#include <vector>

#include "game/scene/SceneObjectsElement.h"

// Sides a label slides in from.
constexpr DWORD LABEL_FROM_LEFT = 1;
constexpr DWORD LABEL_FROM_RIGHT = 3;
// Bytes of one label record in the labels file.
constexpr DWORD LABEL_RECORD_BYTES = 22;

struct SSceneLabel
{
    DWORD dwPart; // scene-mesh part that draws the label
    WORD wWidth;  // virtual pixels
    DWORD dwReserved[3];
    DWORD dwSide;
};

class CSceneLabels : public CSceneObjectsElement
{
public:
    CSceneLabels(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CSceneLabels() override;

    HRESULT Init() override;
    HRESULT Release() override;
    HRESULT LoadFiles() override;
    HRESULT ReadDefinition(CStream* pStream) override;

    // Called by the popup texts; virtual so that tests can stand in for the labels.
    virtual void ShowLabel(DWORD dwLabel, FLOAT fProgress);

    SSceneLabel* m_pLabels = nullptr;
    DWORD m_dwLabelCount = 0;
};

// Writes the label count and records that follow the labels file's element definition.
bool WriteLabelsFile(CStream* pStream, const std::vector<SSceneLabel>& labels);
