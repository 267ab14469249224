// The module registry: descriptor tables, registration and the choice of one module per kind.
#pragma once

#include "engine/core/SharedInfos.h"
#include "platform/win32/Types.h"

class CBaseObject;
class CParam;
class CWorld;
struct SPlatformSettings;

// Kinds of the registry arrays.
enum EModuleKind
{
    MODULE_RENDERER = 0,
    MODULE_AUDIO = 1,
    MODULE_INPUT = 2,
    MODULE_NETWORK = 3,
    MODULE_KIND_COUNT = 4
};

constexpr DWORD MODULE_FLAG_RENDERER = 0x01000000;
constexpr DWORD MODULE_FLAG_AUDIO = 0x02000000;
constexpr DWORD MODULE_FLAG_INPUT = 0x04000000;
constexpr DWORD MODULE_FLAG_NETWORK = 0x08000000;

// Ids of the modules this program registers.
constexpr WORD MODULE_ID_RENDERER_DX81 = 2;
constexpr WORD MODULE_ID_RENDERER_GL = 4;
constexpr WORD MODULE_ID_AUDIO_DX81 = 2;
constexpr WORD MODULE_ID_NETWORK_OS = 1;

// The engine's descriptor table of one kind (renderer 10 rows, audio 5, input 3, network 2).
const SModuleDesc* GetModuleTable(int iKind, int* pnCount);
// The row of a kind's table whose id (low 16 bits) is dwId, or null.
const SModuleDesc* FindModuleDesc(int iKind, DWORD dwId);

// One resolution row of the settings dialog.
struct SResolutionRow
{
    WORD wId;
    WORD wWidth;
    DWORD dwHeight;
    const WCHAR* pszLabel;
};
// One colour-depth row of the settings dialog.
struct SDepthRow
{
    WORD wId;
    BYTE byBits;
    const WCHAR* pszLabel;
};
// One platform row (key and file names; the entry uses row 0).
struct SPlatformRow
{
    int iIndex;
    const WCHAR* pszKey;
    const WCHAR* pszName;
    int iKind; // 0 desktop, 1 embedded
    int iResolutionId;
};

constexpr int RESOLUTION_ROW_COUNT = 21;
constexpr int DEPTH_ROW_COUNT = 2;
constexpr int PLATFORM_ROW_COUNT = 13;
constexpr int PLATFORM_NONE = 13;

const SResolutionRow* GetResolutionRows();
const SDepthRow* GetDepthRows();
const SPlatformRow* GetPlatformRows();

// The settings dialog's line of a resolution row, "%02d- %s - [%d,%d%d] %d".
void FormatResolutionLine(int iRow, WCHAR* pszOut, size_t nCapacity);

// Appends a new zeroed entry to the kind's array; the caller fills it. Null when memory is exhausted.
SModuleEntry* RegisterModule(int iKind, SSharedInfos* pSharedInfos);
// Deletes an engine object through its virtual destructor (nothing for null).
void DestroyModule(CBaseObject* pObject);
// Chooses per kind the first registered module with the asked id; fails only without a renderer.
// On success the registry is freed.
HRESULT ValidPlatform(WORD wRendererId, WORD wAudioId, WORD wInputId, WORD wNetworkId, SSharedInfos* pSharedInfos);
// Frees every entry and array of the registry and nulls the four array pointers.
void FreeModuleRegistry(SSharedInfos* pSharedInfos);

// Registrations of this program's modules, each defined beside its back end.
HRESULT RegisterRendererDX81(CWorld* pWorld);
HRESULT RegisterRendererGL(CWorld* pWorld);
HRESULT RegisterAudioDX81(CWorld* pWorld);
HRESULT RegisterNetworkWin32(CWorld* pWorld);
// Registers one module with a row of the descriptor tables, its factory and DestroyModule.
HRESULT RegisterModuleWithDesc(SSharedInfos* pSharedInfos, int iKind, DWORD dwId,
                               CBaseObject* (*pfCreate)(SSharedInfos*));

// Runs the settings dialog (resource 1002) over a copy of the record; 0 and the edited record when it
// ended with its first button, else RESULT_FAILED and the record unchanged.
HRESULT SelectPlatform(SPlatformSettings* pSettings, CParam* pEngineParam, CWorld* pWorld);
