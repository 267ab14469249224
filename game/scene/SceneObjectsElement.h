// CSceneObjectsElement: a scene element with a scene mesh, a collision mesh and an object table.
#pragma once

#include <vector>

#include "engine/core/3DMath.h"
#include "game/scene/SceneElement.h"

// Object flags.
constexpr DWORD OBJECT_VISIBLE = 0x01;
constexpr DWORD OBJECT_CLICKABLE = 0x02;
constexpr DWORD OBJECT_DONE = 0x04;
constexpr DWORD OBJECT_FADING_IN = 0x08;
constexpr DWORD OBJECT_FADING_OUT = 0x10;
constexpr DWORD OBJECT_TRIGGER = 0x20;
constexpr DWORD OBJECT_OVERLAY = 0x40;

// EnterStage reason of a stage entered anew (any other value is a re-entry).
constexpr DWORD STAGE_ENTER_NEW = 14;

// Bytes of one object record in an element definition, and of its entry in the object order.
constexpr DWORD OBJECT_RECORD_BYTES = 53;
constexpr DWORD OBJECT_ORDER_BYTES = 2;

// Create and render flags of the element meshes.
constexpr DWORD SCENE_MESH_CREATE_FLAGS = 0x28010;
constexpr DWORD SCENE_MESH_RENDER_FLAGS = 0x20C29;
constexpr DWORD COLLISION_MESH_CREATE_FLAGS = 0x28010;
constexpr DWORD COLLISION_MESH_RENDER_FLAGS = 0x24429;

// One object of an element; kind is an index into OBJECT_KINDS.
struct SSceneObject
{
    BYTE byTag;
    DWORD dwKind;
    DWORD dwKey;
    DWORD dwFlags;
    FLOAT fAlpha;
    vec3 vCentre;
    vec3 vSparkle;
    FLOAT fHintValue;
    WORD wTooltipLink; // 1-based use-zone tooltip, 0 none
    FLOAT fParallaxX, fParallaxY;
    BYTE byTag2;
    BYTE byMaskIndex;
};

class CSceneObjectsElement : public CSceneElement
{
public:
    CSceneObjectsElement(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CSceneObjectsElement() override;

    HRESULT Init() override;
    HRESULT Release() override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;

    virtual void PlayStageSounds();
    virtual HRESULT EnterStage(DWORD dwReason);
    virtual void ResetStage();
    virtual void SnapshotObjectFlags();
    // Puts back the found objects of a kind (and GO objects), except one object (-1 none); true when any was.
    virtual bool RestoreFoundObjects(DWORD dwKind, INT iExcept);
    virtual bool StartsAtFarEdge();
    virtual bool PinsViewFarX();
    virtual bool PinsViewFarY();

    // 0 when the collision part of object i lies under (x, y) at both picks the caller makes; u, v optional.
    HRESULT RayPickObject(DWORD dwObject, FLOAT fX, FLOAT fY, FLOAT* pfU, FLOAT* pfV);
    // "%s.%s%s" into pszOut (MAX_PATH units): the name split at its first dot around the language code. Fails
    // for a name without a dot, a language outside 0 to 11 and a result that does not fit.
    static HRESULT MakeLocalizedName(const WCHAR* pszName, INT iLanguage, WCHAR* pszOut);

    // The fade rule every element that draws SSceneObject parts follows.
    // One frame of a running fade with the step; true when a fade ran.
    static bool StepObjectFade(SSceneObject* pObject, FLOAT fStep);
    // A running fade ends at once: fading in becomes visible, fading out invisible.
    static void SettleObjectFade(SSceneObject* pObject);
    // A visible object starts fading out from 1, an invisible one fading in from 0.
    static void ToggleObjectFade(SSceneObject* pObject);
    // Draws part dwPart of the mesh in white, with the object's alpha while it fades; nothing when invisible.
    static void DrawObjectPart(C3DObject* pMesh, DWORD dwPart, const SSceneObject* pObject);

    FLOAT m_fBackgroundWidth = 0.0f, m_fBackgroundHeight = 0.0f;
    FLOAT m_fTransition = 0.0f;
    C3DObject* m_pSceneMesh = nullptr;
    C3DObject* m_pCollisionMesh = nullptr;
    SSceneObject* m_pObjects = nullptr;
    WORD* m_pwObjectOrder = nullptr;
    DWORD m_dwObjectCount = 0;
    DWORD* m_pdwFlagSnapshot = nullptr;
    DWORD m_dwReserved = 0;

protected:
    // Frees the object table, the order and the snapshot.
    void FreeObjectTables();
    // Destroys both meshes through the renderer.
    void DestroyMeshes();
};

// The element definition as a file holds it (writers of the tools and tests). The alpha of the objects is not
// written; an empty order stands for 0, 1, 2 ...
struct SElementDefinition
{
    FLOAT fBackgroundWidth = 0.0f, fBackgroundHeight = 0.0f;
    DWORD dwReserved = 0;
    std::vector<SSceneObject> objects;
    std::vector<WORD> order;
};

// Writes the element definition that follows a scene file's common header; false when a write fails or the
// order's length is neither 0 nor the object count.
bool WriteElementDefinition(CStream* pStream, const SElementDefinition& definition);
