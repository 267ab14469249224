// CHiddenObjectsWorld: construction, load steps, unload (not built yet: placeholders that report failure) and
// the component-creation seam.
#include "game/HiddenObjectsWorld.h"

#include <new>

#include "engine/core/Result.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "frontend/WebScoring.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"

CHiddenObjectsWorld::CHiddenObjectsWorld() {}

CHiddenObjectsWorld::~CHiddenObjectsWorld() = default;

HRESULT CHiddenObjectsWorld::Load(HWND, WORD, WORD, BYTE, BYTE, BYTE, BYTE, INT, const WCHAR*, WORD, WORD)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::Unload()
{
    return RESULT_FAILED;
}

CToolbar* CHiddenObjectsWorld::CreateToolbar()
{
    return new (std::nothrow) CToolbar(m_pSharedInfos);
}

CBorders* CHiddenObjectsWorld::CreateBorders()
{
    return new (std::nothrow) CBorders(m_pSharedInfos);
}

CHint* CHiddenObjectsWorld::CreateHint()
{
    return new (std::nothrow) CHint(m_pSharedInfos);
}

CStars* CHiddenObjectsWorld::CreateStars()
{
    return new (std::nothrow) CStars(m_pSharedInfos);
}

CBackground* CHiddenObjectsWorld::CreateBackground()
{
    return new (std::nothrow) CBackground(m_pSharedInfos);
}

CParticules* CHiddenObjectsWorld::CreateParticules()
{
    return new (std::nothrow) CParticules(m_pSharedInfos);
}

CFlashlight* CHiddenObjectsWorld::CreateFlashlight()
{
    return new (std::nothrow) CFlashlight(m_pSharedInfos);
}

CBubbleText* CHiddenObjectsWorld::CreateBubbleText()
{
    return new (std::nothrow) CBubbleText(m_pSharedInfos);
}

CTouchScreen* CHiddenObjectsWorld::CreateTouchScreen()
{
    return new (std::nothrow) CTouchScreen(m_pSharedInfos);
}

CInertiaPosition* CHiddenObjectsWorld::CreateInertiaPosition()
{
    return new (std::nothrow) CInertiaPosition(m_pSharedInfos);
}

CScreenLayeredMenu* CHiddenObjectsWorld::CreateLayeredScreen(WORD wInstance)
{
    return new (std::nothrow) CScreenLayeredMenu(m_pSharedInfos, wInstance);
}

CMenus* CHiddenObjectsWorld::CreateMenus()
{
    return new (std::nothrow) CMenus(m_pSharedInfos);
}

CPopupText* CHiddenObjectsWorld::CreatePopupText()
{
    return new (std::nothrow) CPopupText(m_pSharedInfos);
}

CWebScoring* CHiddenObjectsWorld::CreateWebScoring()
{
    return new (std::nothrow) CWebScoring(m_pSharedInfos);
}

CMoreGames* CHiddenObjectsWorld::CreateMoreGames()
{
    return new (std::nothrow) CMoreGames(m_pSharedInfos);
}

CMoreBonus* CHiddenObjectsWorld::CreateMoreBonus()
{
    return new (std::nothrow) CMoreBonus(m_pSharedInfos);
}

CLevel* CHiddenObjectsWorld::CreateLevel(DWORD dwTypeCode, WORD wIndex)
{
    switch (dwTypeCode)
    {
    case ELEMENT_TYPE_HIDDEN_OBJECTS:
        return new (std::nothrow) CHiddenObjectsLevel(m_pSharedInfos, wIndex);
    case ELEMENT_TYPE_JIGSAW:
        return new (std::nothrow) CJigsawLevel(m_pSharedInfos, wIndex);
    case ELEMENT_TYPE_SHOOT:
        return new (std::nothrow) CShootLevel(m_pSharedInfos, wIndex);
    case ELEMENT_TYPE_SLIDING:
        return new (std::nothrow) CSlidingLevel(m_pSharedInfos, wIndex);
    case ELEMENT_TYPE_MATCH3:
        return new (std::nothrow) CMatch3Level(m_pSharedInfos, wIndex);
    default:
        return nullptr;
    }
}

CTooltip* CHiddenObjectsWorld::CreateTooltip(DWORD dwTypeCode, WORD wIndex)
{
    switch (dwTypeCode)
    {
    case ELEMENT_TYPE_TOOLTIP_ZONE:
        return new (std::nothrow) CTooltipZone(m_pSharedInfos, wIndex);
    case ELEMENT_TYPE_TOOLTIP_USE_ZONE:
        return new (std::nothrow) CTooltipUseZone(m_pSharedInfos, wIndex);
    default:
        return nullptr;
    }
}

CSceneLabels* CHiddenObjectsWorld::CreateSceneLabels(WORD wIndex)
{
    return new (std::nothrow) CSceneLabels(m_pSharedInfos, wIndex);
}

CSceneTimer* CHiddenObjectsWorld::CreateSceneTimer(WORD wIndex)
{
    return new (std::nothrow) CSceneTimer(m_pSharedInfos, wIndex);
}
