// The module registry: descriptor tables, registration and the choice of one module per kind.
#include "engine/core/ModuleRegistry.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "engine/core/BaseObject.h"
#include "engine/core/Format.h"
#include "engine/core/Result.h"

namespace
{
// Holds constant tables of modules, screen sizes, depths and platforms, and a growing list of
// registered modules for each kind. Registration finds a descriptor in the tables and appends an
// entry to the null-terminated pointer array of its kind in the shared infos. ValidPlatform then
// copies one entry per kind into the shared infos and, once a renderer is found, frees the arrays.
// Modules must therefore be registered before that call, and entry pointers obtained earlier are
// dead after it succeeds.
const SModuleDesc kRenderers[] = {
    {0, u"DX10", u"DirectX 10.0", 0x00010000, 0x01000004},   {1, u"DX9", u"DirectX 9.0", 0x00010000, 0x01000002},
    {2, u"DX81", u"DirectX 8.1", 0x00010000, 0x01000001},    {3, u"DXM", u"DirectX Mobile", 0x00010000, 0x01000008},
    {4, u"GL", u"OpenGL 1.2", 0x00010000, 0x01000010},       {5, u"GLES", u"OpenGLES 1.1", 0x00010000, 0x01000020},
    {6, u"Qn3D", u"Quarnel3D Qn3D", 0x00010000, 0x01000040}, {7, u"PSGL", u"PS OpenGLES", 0x00010000, 0x01000080},
    {8, u"PSPGU", u"PSP GU", 0x00010000, 0x01000100},        {9, u"FLASH", u"Flash AS3", 0x00010000, 0x01000200},
};
const SModuleDesc kAudio[] = {
    {0, u"", u"-Disabled-", 0, 0x02000000},
    {1, u"OS", u"Default OS Audio", 0x00010000, 0x02010000},
    {2, u"DX81", u"DirectX Audio 8.1", 0x00010000, 0x02020000},
    {3, u"AL1", u"OpenAL 1.0", 0x00010000, 0x02040000},
    {4, u"FMOD4", u"FMOD 4", 0x00010000, 0x02080000},
};
const SModuleDesc kInput[] = {
    {0, u"", u"-Disabled-", 0, 0x04000000},
    {1, u"OS", u"Default OS Input", 0x00010000, 0x04100000},
    {2, u"DX81", u"DirectX Input 8.1", 0x00010000, 0x04200000},
};
const SModuleDesc kNetwork[] = {
    {0, u"", u"-Disabled-", 0, 0x08000000},
    {1, u"OS", u"Default OS Network", 0x00010000, 0x08400000},
};

// FormatResolutionLine picks a row by its position, which the first column repeats, so keep both
// in step. The row count must match the initializers: a missing row would be zero-filled, and its
// width of 0 would be used as a divisor.
const SResolutionRow kResolutions[RESOLUTION_ROW_COUNT] = {
    {0, 200, 200, u"200 x 200"},    {1, 320, 200, u"320 x 200"},      {2, 320, 240, u"320 x 240"},
    {3, 320, 480, u"320 x 480"},    {4, 480, 272, u"480 x 272"},      {5, 480, 320, u"480 x 320"},
    {6, 480, 360, u"480 x 360"},    {7, 512, 512, u"512 x 512"},      {8, 640, 360, u"640 x 360"},
    {9, 640, 480, u"640 x 480"},    {10, 760, 570, u"760 x 570"},     {11, 800, 480, u"800 x 480"},
    {12, 800, 600, u"800 x 600"},   {13, 845, 480, u"845 x 480"},     {14, 960, 640, u"960 x 640"},
    {15, 1024, 600, u"1024 x 600"}, {16, 1024, 768, u"1024 x 768"},   {17, 1280, 1024, u"1280 x 1024"},
    {18, 1440, 900, u"1440 x 900"}, {19, 1600, 1200, u"1600 x 1200"}, {20, 1920, 1080, u"1920 x 1080"},
};
const SDepthRow kDepths[DEPTH_ROW_COUNT] = {{0, 16, u"16 bits"}, {1, 32, u"32 bits"}};

const SPlatformRow kPlatforms[PLATFORM_ROW_COUNT] = {
    {0, u"WIN32", u"Win32", 0, 5},        {1, u"MACOS", u"MacOS", 0, 16},     {2, u"LINUX", u"Linux", 0, 16},
    {3, u"IPHONE", u"iPhone", 1, 5},      {4, u"IPAD", u"iPad", 0, 16},       {5, u"ANDROID", u"Android", 1, 11},
    {6, u"FLASHAS3", u"FlashAS3", 0, 16}, {7, u"XBOX360", u"Xbox360", 0, 16}, {8, u"PS3", u"PS3", 0, 20},
    {9, u"WII", u"Wii", 0, 16},           {10, u"WINCE", u"WinCE", 1, 9},     {11, u"S60", u"S60", 1, 8},
    {12, u"PSP", u"PSP", 1, 4},
};

// Number of doublings that bring the next power of two not below n up to 1024 (0 from 1024 on).
int DoublingsTo1024(unsigned n)
{
    // Rounds up to a power of two first: 200 gives 256, then two doublings reach 1024, so the
    // result is 2. For 1280 the first loop already ends at 2048 and the result is 0.
    unsigned p = 1;
    while (p < n)
        p <<= 1;
    int k = 0;
    while (p < 1024)
    {
        p <<= 1;
        ++k;
    }
    return k;
}
} // namespace

const SModuleDesc* GetModuleTable(int iKind, int* pnCount)
{
    const SModuleDesc* p = nullptr;
    int n = 0;
    switch (iKind)
    {
    case MODULE_RENDERER:
        p = kRenderers;
        n = static_cast<int>(std::size(kRenderers));
        break;
    case MODULE_AUDIO:
        p = kAudio;
        n = static_cast<int>(std::size(kAudio));
        break;
    case MODULE_INPUT:
        p = kInput;
        n = static_cast<int>(std::size(kInput));
        break;
    case MODULE_NETWORK:
        p = kNetwork;
        n = static_cast<int>(std::size(kNetwork));
        break;
    // An unknown kind leaves a null table with count 0, so FindModuleDesc's loop does not run and
    // it returns null.
    default:
        break;
    }
    if (pnCount)
        *pnCount = n;
    return p;
}

// Only the low 16 bits of both ids are compared, so 0x00030002 finds the same row as 2. The first
// match wins.
const SModuleDesc* FindModuleDesc(int iKind, DWORD dwId)
{
    int n = 0;
    const SModuleDesc* p = GetModuleTable(iKind, &n);
    for (int i = 0; i < n; ++i)
        if ((p[i].dwId & 0xFFFF) == (dwId & 0xFFFF))
            return &p[i];
    return nullptr;
}

const SResolutionRow* GetResolutionRows()
{
    return kResolutions;
}

const SDepthRow* GetDepthRows()
{
    return kDepths;
}

const SPlatformRow* GetPlatformRows()
{
    return kPlatforms;
}

// Row 1 (320 x 200) gives 200 * 100 / 320 = 62 and so "[0,62]". The last number is the larger
// doubling count of the two sides: 320 needs 1 and 200 needs 2, so the line reads "02- 320 x 200 -
// [0,62] 2".
void FormatResolutionLine(int iRow, WCHAR* pszOut, size_t nCapacity)
{
    if (iRow < 0 || iRow >= RESOLUTION_ROW_COUNT)
    {
        if (nCapacity)
            pszOut[0] = 0;
        return;
    }
    const SResolutionRow& r = kResolutions[iRow];
    // The ratio height / width truncated to hundredths, shown as "integer,tenths hundredths".
    const unsigned hundredths = static_cast<unsigned>((static_cast<unsigned long long>(r.dwHeight) * 100) / r.wWidth);
    const int a = DoublingsTo1024(r.wWidth);
    const int b = DoublingsTo1024(r.dwHeight);
    FormatString(pszOut, nCapacity, u"%02d- %s - [%d,%d%d] %d", iRow + 1, r.pszLabel, hundredths / 100,
                 (hundredths / 10) % 10, hundredths % 10, a > b ? a : b);
}

SModuleEntry* RegisterModule(int iKind, SSharedInfos* pSharedInfos)
{
    if (iKind < 0 || iKind >= MODULE_KIND_COUNT || !pSharedInfos)
        return nullptr;
    SModuleEntry** pOld = pSharedInfos->m_pRegistry[iKind];
    size_t n = 0;
    while (pOld && pOld[n])
        ++n;
    // The entry is allocated before the array grows, so a failure here leaves the registry
    // untouched. Zero-filling keeps pDesc null until the caller sets it, and ValidPlatform skips
    // such entries.
    SModuleEntry* pEntry = static_cast<SModuleEntry*>(std::calloc(1, sizeof(SModuleEntry)));
    if (!pEntry)
        return nullptr;
    // Room for the n old pointers, the new one and the terminator: with two entries registered,
    // four slots. If realloc fails, the old array is still valid and still owned by the registry,
    // so only the new entry is freed.
    SModuleEntry** pNew = static_cast<SModuleEntry**>(std::realloc(pOld, (n + 2) * sizeof(SModuleEntry*)));
    if (!pNew)
    {
        std::free(pEntry);
        return nullptr;
    }
    pNew[n] = pEntry;
    pNew[n + 1] = nullptr;
    pSharedInfos->m_pRegistry[iKind] = pNew;
    return pEntry;
}

// Objects returned by a pfCreate paired with this function must come from new.
void DestroyModule(CBaseObject* pObject)
{
    delete pObject;
}

HRESULT RegisterModuleWithDesc(SSharedInfos* pSharedInfos, int iKind, DWORD dwId,
                               CBaseObject* (*pfCreate)(SSharedInfos*))
{
    // The descriptor is looked up first, so an unknown id adds no entry. Registering the same id
    // twice appends both entries, and ValidPlatform takes the earlier one.
    const SModuleDesc* pDesc = FindModuleDesc(iKind, dwId);
    SModuleEntry* pEntry = pDesc ? RegisterModule(iKind, pSharedInfos) : nullptr;
    if (!pEntry)
        return RESULT_FAILED;
    pEntry->pDesc = pDesc;
    pEntry->pfCreate = pfCreate;
    pEntry->pfDestroy = DestroyModule;
    return RESULT_OK;
}

HRESULT ValidPlatform(WORD wRendererId, WORD wAudioId, WORD wInputId, WORD wNetworkId, SSharedInfos* pSharedInfos)
{
    if (!pSharedInfos)
        return RESULT_FAILED;
    struct
    {
        int iKind;
        WORD wId;
        SModuleEntry* pChosen;
    } choices[] = {
        {MODULE_AUDIO, wAudioId, &pSharedInfos->m_modAudio},
        {MODULE_INPUT, wInputId, &pSharedInfos->m_modInput},
        {MODULE_NETWORK, wNetworkId, &pSharedInfos->m_modNetwork},
        {MODULE_RENDERER, wRendererId, &pSharedInfos->m_modRenderer},
    };
    // Each slot is cleared before the search, so a kind without a match ends up empty instead of
    // keeping an earlier choice. This also happens when the call fails in the end.
    for (auto& c : choices)
    {
        *c.pChosen = SModuleEntry{};
        for (SModuleEntry** p = pSharedInfos->m_pRegistry[c.iKind]; p && *p; ++p)
        {
            if ((*p)->pDesc && ((*p)->pDesc->dwId & 0xFFFF) == c.wId)
            {
                *c.pChosen = **p;
                break;
            }
        }
    }
    // Only the renderer is mandatory; audio, input and network may stay empty. On this failure the
    // arrays are kept, so the caller can choose again or must free them with FreeModuleRegistry.
    if (!pSharedInfos->m_modRenderer.pDesc)
        return RESULT_FAILED;
    // The chosen entries were copied by value, so freeing the originals does not affect them.
    FreeModuleRegistry(pSharedInfos);
    return RESULT_OK;
}

void FreeModuleRegistry(SSharedInfos* pSharedInfos)
{
    if (!pSharedInfos)
        return;
    // Taking the array pointer by reference lets the reset reach the shared infos. A second call
    // then finds nothing to free, and a later RegisterModule starts a new array.
    for (auto& pArray : pSharedInfos->m_pRegistry)
    {
        for (SModuleEntry** p = pArray; p && *p; ++p)
            std::free(*p);
        std::free(pArray);
        pArray = nullptr;
    }
}
