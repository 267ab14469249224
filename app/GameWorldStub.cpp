// CGameWorldStub: the option load of the stand-in game world.
#include "app/GameWorldStub.h"

#include "app/Entry.h"
#include "engine/core/Result.h"

HRESULT CGameWorldStub::LoadOptions(const WCHAR* pszAppName)
{
    // The game's own load sets the pack as the source of every resource and names the window class.
    SetInfo(0x2422, g_pszClassName, pszAppName, g_pszDataFolder, m_pSharedInfos->m_iResNameOffset);
    return RESULT_FAILED;
}
