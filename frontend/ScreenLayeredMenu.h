// CScreenLayeredMenu: the layered intro and outro title screens (instances 0 and 1).
#pragma once

#include "engine/core/3DMath.h"
#include "game/scene/SceneObjectsElement.h"

// Bytes of one layer record in the file.
constexpr DWORD LAYER_RECORD_BYTES = 20;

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
    // The model "%s_menu_%d.obj.3dx" (data prefix, instance) into the scene mesh, then the element's files.
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    // The element's definition, then the layers.
    HRESULT ReadDefinition(CStream* pStream) override;

    // Called by the world; virtual so that tests can stand in for a title screen.
    virtual void ResetProgress();
    // Draws the layers in file order at the scene matrix, each shifted by the offset times its parallax factors
    // and scaled by zoom times its zoom factor plus 1; a layer naming a part the model lacks is skipped.
    virtual void RenderLayers(FLOAT fOffsetX, FLOAT fOffsetY, FLOAT fZoom, BYTE bSkipZoomHidden, BYTE bSkipMenuHidden);
    // Both return 1 once the animation is over (its progress starts again at 0), else 0.
    virtual INT UpdateZoomIn();
    virtual void RenderZoomIn();
    virtual void RenderZoomOut();
    virtual INT UpdateMove();
    virtual void RenderMove();
    virtual void RenderStill(BYTE bSkipZoomHidden, BYTE bSkipMenuHidden);

    SLayer* m_pLayers = nullptr;
    DWORD m_nLayers = 0;
    vec3 m_vMoveTarget = {0.0f, 0.0f, 0.0f};
    FLOAT m_fBaseX = 0.0f, m_fBaseY = 0.0f;
    DWORD m_dwKept = 0; // the file's last field; nothing reads it

    // The part of the definition file after the element's definition: the layer count (checked against the
    // bytes left), the layers, the base offsets and the kept value. Replaces the layers only when all was read.
    HRESULT ReadLayers(CStream* pStream);
    // Its writer.
    static HRESULT WriteLayers(CStream* pStream, const SLayer* pLayers, DWORD nLayers, FLOAT fBaseX, FLOAT fBaseY,
                               DWORD dwKept);

private:
    void FreeLayers();
};
