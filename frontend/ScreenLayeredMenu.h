// CScreenLayeredMenu: the layered intro and outro title screens (instances 0 and 1).
#pragma once

#include "engine/core/3DMath.h"
#include "game/scene/SceneObjectsElement.h"

// 20 bytes in the file and in memory.
struct SLayer
{
    DWORD dwPart;
    BYTE bHideWhileZooming;
    BYTE bHideOnMenuPages;
    BYTE abyUnused[2];
    FLOAT fZoom;
    FLOAT fParallaxX;
    FLOAT fParallaxY;
};

class CScreenLayeredMenu : public CSceneObjectsElement
{
public:
    CScreenLayeredMenu(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CScreenLayeredMenu() override;

    HRESULT Release() override;
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    HRESULT ReadDefinition(CStream* pStream) override;

    // Called by the world; virtual so that tests can stand in for a title screen.
    virtual void ResetProgress();
    virtual void RenderLayers(FLOAT fOffsetX, FLOAT fOffsetY, FLOAT fZoom, BYTE bSkipZoomHidden, BYTE bSkipMenuHidden);
    virtual void UpdateZoomIn();
    virtual void RenderZoomIn();
    virtual void RenderZoomOut();
    virtual void UpdateMove();
    virtual void RenderMove();
    virtual void RenderStill(BYTE bSkipZoomHidden, BYTE bSkipMenuHidden);

    SLayer* m_pLayers = nullptr;
    DWORD m_nLayers = 0;
    vec3 m_vMoveTarget = {0.0f, 0.0f, 0.0f};
    FLOAT m_fBaseX = 0.0f, m_fBaseY = 0.0f;
    DWORD m_dwKept = 0; // the file's last field; nothing reads it
};
