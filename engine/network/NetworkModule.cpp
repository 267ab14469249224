// Registration of the system network engine with the module registry.
#include "engine/core/ModuleRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkEngine.h"

HRESULT RegisterNetworkWin32(CWorld* pWorld)
{
    return RegisterModuleWithDesc(pWorld->m_pSharedInfos, MODULE_NETWORK, MODULE_ID_NETWORK_OS, CreateNetworkWin32);
}
