// The test managed world's recording stubs and the memory renderer module.
#include "support/TestWorld.h"

#include "engine/core/ModuleRegistry.h"
#include "support/MemoryEngine.h"

namespace
{
// Lets tests drive a managed world and see what reached it, with an in-memory engine as renderer.
// The pointer and zoom stubs append each call in order to vectors that the test reads.
// ChooseMemoryRenderer() registers the factory under the GL renderer's id and then selects that
// id, so the registration has to come first.
CBaseObject* MakeMemoryRenderer(SSharedInfos* p)
{
    return new C3DEngineMemory(p);
}

class CEntryTestWorld : public CTestManagedWorld
{
public:
    HRESULT LoadOptions(const WCHAR* pszAppName) override
    {
        // The names are set even though the load reports failure, which here means only that no
        // options were read.
        SetInfo(0x2422, u"Kivlander", pszAppName, u"Data_full_Win32\\", 0);
        return RESULT_FAILED;
    }
};
} // namespace

CManagedWorld* MakeEntryTestWorld()
{
    return new CEntryTestWorld;
}

HRESULT CTestManagedWorld::OnPointerDown(FLOAT fX, FLOAT fY, INT iPointer)
{
    m_vPointer.push_back({'d', fX, fY, iPointer});
    return RESULT_OK;
}

HRESULT CTestManagedWorld::OnPointerMove(FLOAT fX, FLOAT fY, INT iPointer)
{
    m_vPointer.push_back({'m', fX, fY, iPointer});
    return RESULT_OK;
}

HRESULT CTestManagedWorld::OnPointerUp(FLOAT fX, FLOAT fY, INT iPointer)
{
    m_vPointer.push_back({'u', fX, fY, iPointer});
    return RESULT_OK;
}

HRESULT CTestManagedWorld::OnZoom(FLOAT fStep)
{
    m_vZoom.push_back(fStep);
    return RESULT_OK;
}

HRESULT ChooseMemoryRenderer(CWorld* pWorld)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    if (RegisterModuleWithDesc(p, MODULE_RENDERER, MODULE_ID_RENDERER_GL, MakeMemoryRenderer) < 0)
        return RESULT_FAILED;
    return ValidPlatform(MODULE_ID_RENDERER_GL, 0, 0, 0, p);
}
