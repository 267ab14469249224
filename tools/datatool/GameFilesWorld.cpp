// The game world as datatool reads a pack: definitions read with the game's readers, without meshes.
#include "tools/datatool/GameFilesWorld.h"

#include <cstdlib>

#include "engine/core/Format.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Stream.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/GameData.h"
#include "game/scene/Level.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Utf.h"

namespace
{
// Takes null as well, so that callers can close without asking whether the open worked. The stream
// is deleted here, so the caller must not use it afterwards.
void CloseStream(CStream* pStream)
{
    if (pStream)
    {
        pStream->Close();
        delete pStream;
    }
}
} // namespace

// The element's dynamic type picks the reader, so callers need not know which elements are
// tooltips. pElement must not be null, since the last line calls through it.
HRESULT ReadDefinitionWithoutMeshes(CSceneElement* pElement, CStream* pStream)
{
    // A tooltip's definition ends with the loads of its meshes: its file alone is read.
    if (CTooltip* pTooltip = dynamic_cast<CTooltip*>(pElement))
        return pTooltip->ReadTooltipFile(pStream);
    return pElement->ReadDefinition(pStream);
}

CGameFilesWorld::~CGameFilesWorld()
{
    // Each of these is null if reading stopped before the element was made.
    CSceneElement* const pOwn[4] = {m_pIntroScreen, m_pOutroScreen, m_pLabels, m_pClock};
    for (CSceneElement* p : pOwn)
    {
        if (p)
            p->Release();
    }
    // The count alone is not enough: ReadConstruct sets it before it knows whether the table could
    // be allocated. Slots past the point where reading stopped are still null from calloc.
    for (DWORD i = 0; m_ppLevels && i < m_dwLevelCount; ++i)
    {
        if (m_ppLevels[i])
            m_ppLevels[i]->Release();
    }
    for (DWORD i = 0; m_ppTooltips && i < m_dwTooltipCount; ++i)
    {
        if (m_ppTooltips[i])
            m_ppTooltips[i]->Release();
    }
}

// Missing game data and a pack that does not open are reported alike. *pstrWhy is written only on
// failure.
bool CGameFilesWorld::OpenPack(const std::string& strPack, const std::string& strPrefix, std::string* pstrWhy)
{
    if (!GameData() ||
        SetParameters(&m_empty, &m_empty, nullptr, Utf8ToUtf16(strPack).c_str(), 0, FindPackerEntry, nullptr) < 0)
    {
        *pstrWhy = "cannot open " + strPack;
        return false;
    }
    SetInfo(GAME_INFO_FLAGS, u"Kivlander", u"Brannoc", u"", 0);
    // Entry names are narrow bytes: each byte becomes one unit.
    std::u16string prefix;
    // The unsigned type matters: byte 0xE9 must become 0x00E9, while a signed char would widen it
    // to 0xFFE9.
    for (unsigned char c : strPrefix)
        prefix += char16_t(c);
    // The prefix goes in as an argument and not as the format, so a percent sign in it stays plain
    // text.
    FormatString(GameData()->m_szRawPrefix, GAME_PATH_UNITS, u"%s", prefix.c_str());
    return true;
}

// A null element opens no stream and fails like a missing file, which lets ReadElements pass the
// result of a Create call straight in. The stream is closed on success and on failure.
bool CGameFilesWorld::ReadDefinition(CSceneElement* pElement, const WCHAR* pszPattern, INT iIndex, std::string* pstrWhy)
{
    CStream* pStream = pElement ? OpenGameFile(u"ReadPack", pszPattern, iIndex) : nullptr;
    const bool bRead = pStream && ReadDefinitionWithoutMeshes(pElement, pStream) >= 0;
    CloseStream(pStream);
    if (!bRead)
    {
        WCHAR szName[MAX_PATH];
        // The message rebuilds the entry name from the same pattern: u"%s_level_%d.raw" with index
        // 3 gives the prefix followed by _level_3.raw.
        FormatString(szName, MAX_PATH, pszPattern, GameData()->m_szRawPrefix, iIndex);
        *pstrWhy = "the pack's " + Utf16ToUtf8(szName) + " is missing or damaged";
        // The reader's error text is added only if it is not empty.
        if (pElement && *pElement->GetReadError())
            *pstrWhy += std::string(" (bad ") + pElement->GetReadError() + ")";
    }
    return bRead;
}

bool CGameFilesWorld::ReadConstruct(std::string* pstrWhy)
{
    // Starts as an empty text because the message below prints it even when the file could not be
    // opened and no field was read.
    const char* pszField = "";
    CStream* pStream = OpenGameFile(u"ReadPack", u"%s_construct.raw");
    const bool bConstruct = pStream && ReadConstructFile(pStream, &m_construct, &pszField);
    CloseStream(pStream);
    if (!bConstruct)
    {
        *pstrWhy = std::string("the pack's construct file is missing or damaged (") + pszField + ")";
        return false;
    }
    m_dwLevelCount = static_cast<DWORD>(m_construct.levelTypes.size());
    // The extra slot keeps the request above zero elements, for which calloc may return null and
    // look like a failure. The zeroed slots let the destructor tell which elements were made.
    m_ppLevels = static_cast<CLevel**>(std::calloc(m_dwLevelCount + 1, sizeof(CLevel*)));
    m_dwTooltipCount = static_cast<DWORD>(m_construct.tooltipTypes.size());
    m_ppTooltips = static_cast<CTooltip**>(std::calloc(m_dwTooltipCount + 1, sizeof(CTooltip*)));
    if (!m_ppLevels || !m_ppTooltips)
    {
        *pstrWhy = "the construct file's tables cannot be made";
        return false;
    }
    return true;
}

bool CGameFilesWorld::ReadElements(std::string* pstrWhy)
{
    // In the order of the world's load: the title screens' objects count too.
    m_pIntroScreen = CreateLayeredScreen(0);
    // Both screens are made before either is read. The condition below then reads intro, outro and
    // construct file in that order and stops at the first failure; the loops need the counts that
    // ReadConstruct sets.
    m_pOutroScreen = CreateLayeredScreen(1);
    if (!ReadDefinition(m_pIntroScreen, u"%s_menu_%d.raw", 0, pstrWhy) ||
        !ReadDefinition(m_pOutroScreen, u"%s_menu_%d.raw", 1, pstrWhy) || !ReadConstruct(pstrWhy))
        return false;
    for (DWORD i = 0; i < m_dwLevelCount; ++i)
    {
        // The level is stored in its slot before its file is read, so the destructor releases it
        // even if the read fails.
        if (!ReadDefinition(m_ppLevels[i] = CreateLevel(m_construct.levelTypes[i], static_cast<WORD>(i)),
                            u"%s_level_%d.raw", static_cast<INT>(i), pstrWhy))
            return false;
    }
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
    {
        if (!ReadDefinition(m_ppTooltips[i] = CreateTooltip(m_construct.tooltipTypes[i], static_cast<WORD>(i)),
                            u"%s_tooltip_%d.raw", static_cast<INT>(i), pstrWhy))
            return false;
    }
    // The clock is made only after the labels were read; if they fail, m_pClock is not assigned
    // here.
    return ReadDefinition(m_pLabels = CreateSceneLabels(0), u"%s_labels_%d.raw", 0, pstrWhy) &&
           ReadDefinition(m_pClock = CreateSceneTimer(0), u"%s_timer_%d.raw", 0, pstrWhy);
}
