// CMoreItemsPanel: the paged grid of pictures shared by the more-games and bonus panels.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;
class C3DContainer;
class CPopupText;
class CStringsFile;

constexpr DWORD PANEL_TITLE_UNITS = 260;

// The fields every item record starts with.
struct SMoreItem
{
    WCHAR szTitle[PANEL_TITLE_UNITS];
    INT iColumn;
    INT iRow;
    BYTE bEnabled;
};

class CMoreItemsPanel : public CWorldComponent
{
public:
    explicit CMoreItemsPanel(SSharedInfos* pSharedInfos);
    ~CMoreItemsPanel() override;
    CMoreItemsPanel(const CMoreItemsPanel&) = delete;
    CMoreItemsPanel& operator=(const CMoreItemsPanel&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    // The panel's load for a language; the kinds load their own data and call this one.
    virtual HRESULT Create(INT iLanguage);
    virtual SMoreItem* GetItem(DWORD dwIndex) = 0;

    HRESULT BuildGrid(DWORD dwEnabledCount, DWORD dwColumns, DWORD dwRows, FLOAT fTextSize);
    void ShowPanelPage(DWORD dwPage);

    SSharedInfos* m_pSharedInfos;
    C3DObject* m_pGrid = nullptr;
    void* m_pItems = nullptr; // the kind's records; owned
    DWORD m_nCount = 0;
    DWORD m_nPage = 0;
    DWORD m_nPages = 0;
    CPopupText* m_pPopup = nullptr;
    C3DContainer* m_pPages = nullptr;
    CStringsFile* m_pStrings = nullptr;
};
