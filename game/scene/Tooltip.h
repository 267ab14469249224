// CTooltip, CTooltipZone and CTooltipUseZone: the close-up pop-ups of the scenes, with their link records.
#pragma once

#include <vector>

#include "game/scene/SceneObjectsElement.h"

class CStageActionSetStage;
class CStageActionShow;
class CStageActionHide;
class CStageActionDeactivate;
class CStageActionActivate;

// Transition states.
constexpr DWORD TOOLTIP_OPEN = 0;
constexpr DWORD TOOLTIP_CLOSED = 1;
constexpr DWORD TOOLTIP_OPENING = 2;
constexpr DWORD TOOLTIP_CLOSING = 3;
// Object kinds inside a tooltip.
constexpr DWORD TOOLTIP_KIND_ZONE = 2;
constexpr DWORD TOOLTIP_KIND_BUTTON = 4;
constexpr DWORD TOOLTIP_KIND_MASK = 11;
constexpr WORD TOOLTIP_NO_OBJECT = 0xFFFF;

// The head of every link record: the tooltip object linked to a level's object.
struct STooltipLinkHead
{
    WORD wTooltipObject; // TOOLTIP_NO_OBJECT none
    WORD wLevel;
    WORD wLevelObject;
};

// The completion actions of a zone tooltip and of a use-zone group, in file order.
struct STooltipActions
{
    CStageActionSetStage* pSetStage;
    CStageActionShow* pShow;
    CStageActionHide* pHide;
    CStageActionDeactivate* pDeactivate;
    CStageActionActivate* pActivate;
};

struct STooltipZoneExtra
{
    WORD wOpenSound;
    INT iCompletionText;
    STooltipActions completion;
    WORD wCompletionSound;
};

struct STooltipZoneLink : STooltipLinkHead
{
    INT iText; // queued when the linked object toggles
};

struct STooltipUseZoneExtra
{
    WORD wOpenSound;
};

struct STooltipUseLink : STooltipLinkHead
{
    DWORD* pdwKeys; // accepted keys, level index x 65536 + level object index; owned
    WORD wKeyCount;
    WORD wUsesLeft;
    INT iUseText;
    WORD wUseSound;
    INT iRefuseText;
    WORD wRefuseSound;
    INT iLastUseText;
};

struct STooltipGroup
{
    WORD* pwZones; // link indices; owned
    WORD wZoneCount;
    WORD wArmed; // 1 until the group fires
    INT iText;
    STooltipActions actions;
    WORD wSound;
};

class CTooltip : public CSceneObjectsElement
{
public:
    CTooltip(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CTooltip() override;

    HRESULT Init() override;
    HRESULT Release() override;
    HRESULT OnClick(FLOAT fX, FLOAT fY) override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    // ReadTooltipFile, then the tooltip's two meshes, which it keeps for the whole game.
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    bool RestoreFoundObjects(DWORD dwKind, INT iExcept) override;

    virtual bool IsOpen();
    virtual HRESULT AllocExtra();
    virtual void* GetExtra();
    virtual HRESULT AllocLinks(DWORD dwCount);
    virtual STooltipLinkHead* GetLink(DWORD dwLink);
    // The tooltip object linked to (level, object), or -1.
    virtual INT FindObject(DWORD dwLevel, DWORD dwObject);
    // The tooltip object toggled, or -1 when none is linked to (level, object).
    virtual INT ToggleObject(DWORD dwLevel, DWORD dwObject, BYTE bFade);
    virtual bool CheckCompletion();
    // Key: level index x 65536 + object index of the scene object that opens the tooltip; -1 none.
    virtual bool Open(INT iKey);
    virtual void ShowHint();
    virtual INT UpdateTransition();
    virtual void RenderOverlay();
    virtual HRESULT OnClickClosed(FLOAT fX, FLOAT fY);

    // Called by the world; virtual so that tests can stand in for a tooltip.
    virtual void Close();
    virtual void ResetClosed();
    virtual void PlayOpenSound();
    virtual INT GetPopupText();
    virtual void PopPopupText();
    virtual void PushPopupText(INT iStringIndex);
    virtual void RenderAt(BYTE bOpen);

    // The tooltip file after its common header, without the meshes (the game's read and datatool's).
    HRESULT ReadTooltipFile(CStream* pStream);
    // The uniform scale of the tooltip meshes: the larger of the screen over the background texture sizes.
    FLOAT GetScale() const;

    BYTE m_bHidden = 0;
    BYTE m_bCompleted = 0;
    DWORD m_dwTransitionState = TOOLTIP_CLOSED;
    FLOAT m_fOpenOffset = 0.0f;
    INT* m_piPopupQueue = nullptr;
    DWORD m_dwPopupCount = 0;
    void* m_pExtra = nullptr; // STooltipZoneExtra or STooltipUseZoneExtra; owned (calloc)
    void* m_pLinks = nullptr; // STooltipZoneLink or STooltipUseLink array; owned (calloc)
    DWORD m_dwLinkCount = 0;

protected:
    // The kind's part of the tooltip file (after the link heads).
    virtual HRESULT ReadKindPart(CStream* pStream);
    // The open sound both extra blocks begin with.
    WORD GetOpenSound();
    // Object i lies under the release and the press position, picked with the scene mesh's matrix.
    bool HitObject(DWORD dwObject, FLOAT fX, FLOAT fY);
    // A visible object of the tooltip lies under the point (the release position of a click).
    bool IsOverVisibleObject(FLOAT fX, FLOAT fY);
    // The scene mesh's matrix for an opening s (0 closed to 1 open).
    void PlaceMeshes(FLOAT fOpening);
    // Width of the menubar the open tooltips stand beside (0 when the current level hides the HUD).
    FLOAT GetMenubarOffset();
    void FreeTooltipTables();
    // Deletes the five completion actions of a zone tooltip or a use-zone group.
    static void DeleteActions(STooltipActions* pActions);
    HRESULT ReadActions(CStream* pStream, STooltipActions* pActions);
    static void ApplyActions(const STooltipActions* pActions, INT iSetStageArgument);
};

class CTooltipZone : public CTooltip
{
public:
    CTooltipZone(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CTooltipZone() override;

    HRESULT Release() override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    void PlayStageSounds() override;
    HRESULT AllocExtra() override;
    HRESULT AllocLinks(DWORD dwCount) override;
    STooltipLinkHead* GetLink(DWORD dwLink) override;
    INT ToggleObject(DWORD dwLevel, DWORD dwObject, BYTE bFade) override;
    bool CheckCompletion() override;
    void RenderOverlay() override;

protected:
    HRESULT ReadKindPart(CStream* pStream) override;

private:
    void FreeZoneTables();
};

class CTooltipUseZone : public CTooltip
{
public:
    CTooltipUseZone(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CTooltipUseZone() override;

    HRESULT Release() override;
    // With a current key the click is a use of that key on a zone.
    HRESULT OnClick(FLOAT fX, FLOAT fY) override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    void PlayStageSounds() override;
    HRESULT AllocExtra() override;
    HRESULT AllocLinks(DWORD dwCount) override;
    STooltipLinkHead* GetLink(DWORD dwLink) override;
    bool Open(INT iKey) override;
    void ShowHint() override;
    void RenderOverlay() override;

    virtual HRESULT OnUseZone(DWORD dwZoneObject, DWORD dwLink, DWORD dwLevel, DWORD dwObject, INT iKey);
    virtual HRESULT OnZoneRefused(DWORD dwZoneObject, DWORD dwLink);

    // The link of a zone object that accepts the key, or -1.
    INT FindAcceptingLink(DWORD dwZoneObject, INT iKey);

    STooltipGroup* m_pGroups = nullptr;
    DWORD m_dwGroupCount = 0;
    INT m_iCurrentKey = -1;

protected:
    HRESULT ReadKindPart(CStream* pStream) override;

private:
    void FreeUseTables();
};

// The tooltip files as they are written (tools and tests), after the element definition.
struct STooltipActionsFile
{
    std::vector<WORD> setStage, show, hide, deactivate, activate;
};

struct STooltipZoneLinkFile
{
    STooltipLinkHead head;
    INT iText;
};

struct STooltipZoneFile
{
    BYTE bHidden = 0;
    DWORD dwStartState = TOOLTIP_CLOSED;
    FLOAT fOpenOffset = 0.0f;
    WORD wOpenSound = 0xFFFF;
    std::vector<STooltipZoneLinkFile> links;
    INT iCompletionText = -1;
    STooltipActionsFile completion;
    WORD wCompletionSound = 0xFFFF;
};

struct STooltipUseLinkFile
{
    STooltipLinkHead head;
    std::vector<DWORD> keys; // level index x 65536 + level object index
    WORD wUses = 1;
    INT iUseText = -1;
    WORD wUseSound = 0xFFFF;
    INT iRefuseText = -1;
    WORD wRefuseSound = 0xFFFF;
    INT iLastUseText = -1;
};

struct STooltipUseGroupFile
{
    std::vector<WORD> zones; // link indices
    INT iText = -1;
    STooltipActionsFile actions;
    WORD wSound = 0xFFFF;
};

struct STooltipUseZoneFile
{
    BYTE bHidden = 0;
    DWORD dwStartState = TOOLTIP_CLOSED;
    FLOAT fOpenOffset = 0.0f;
    WORD wOpenSound = 0xFFFF;
    std::vector<STooltipUseLinkFile> links;
    std::vector<STooltipUseGroupFile> groups;
};

bool WriteTooltipZone(CStream* pStream, const STooltipZoneFile& tooltip);
bool WriteTooltipUseZone(CStream* pStream, const STooltipUseZoneFile& tooltip);
