// The game world's stand-ins, the test pack and the harness that loads the world on the memory back end.
#include "game/WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/Embedded.h"
#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "game/levels/ObjectKinds.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace world_test
{
// Matches a whole entry, so a page call needs its number too, as in "menus.ShowPage 2". Call
// journals before it decides the result, so a step told to fail is seen as well.
bool SStage::Saw(const std::string& strWhat) const
{
    return std::find(journal.begin(), journal.end(), strWhat) != journal.end();
}

// The length comes from strlen, so the tag is written without its terminator; ReadTag relies on
// that.
HRESULT WriteTag(CStream* pStream, const char* pszTag)
{
    return WriteCharField(pStream, pszTag, static_cast<DWORD>(std::strlen(pszTag))) ? RESULT_OK : RESULT_FAILED;
}

// Reads as many bytes as the expected tag has and compares them, so state read in another order
// than it was written fails at the first wrong tag. The length is not stored: expecting "L1" where
// "L10" stands succeeds and leaves the "0" for the next read.
HRESULT ReadTag(CStream* pStream, const char* pszTag)
{
    const size_t n = std::strlen(pszTag);
    std::string strRead(n, '\0');
    if (!pStream->Read(strRead.data(), 1, static_cast<DWORD>(n)))
        return RESULT_FAILED;
    return strRead == pszTag ? RESULT_OK : RESULT_FAILED;
}

// The field order must stay the same as in ReadState. The chain stops at the first failed write,
// leaving the earlier fields in the stream.
HRESULT CHintDouble::WriteState(CStream* pStream)
{
    return WriteU8(pStream, m_bTimerEnabled) && WriteF32(pStream, m_fCharge) && WriteU16(pStream, m_wHintsLeft)
               ? RESULT_OK
               : RESULT_FAILED;
}

// Fields go straight into the members, so a read that fails midway keeps the values already read.
HRESULT CHintDouble::ReadState(CStream* pStream)
{
    return ReadU8(pStream, &m_bTimerEnabled) && ReadF32(pStream, &m_fCharge) && ReadU16(pStream, &m_wHintsLeft)
               ? RESULT_OK
               : RESULT_FAILED;
}

// GetStage hands out pointers into m_vStages, so resizing the vector later would invalidate them.
// The index also forms the journal name: level 3 is "L3".
CLevelDouble::CLevelDouble(SSharedInfos* p, SStage* s, WORD wIndex, DWORD dwStages)
    : CHiddenObjectsLevel(p, wIndex), m_s(s), m_strName("L" + std::to_string(wIndex)), m_vStages(dwStages)
{
    m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
    m_dwStageCount = dwStages;
    for (SHiddenObjectsStage& stage : m_vStages)
    {
        // Each stage is cleared first, then given a starting mode and a next mode for all its
        // blocks; a test's shaping hook can change these afterwards.
        stage = SHiddenObjectsStage{};
        stage.dwInitialMode = OBJECT_KIND_EXTRA;
        for (SModeBlock& mode : stage.modes)
            mode.dwNextMode = OBJECT_KIND_QUIZ;
    }
}

CLevelDouble::~CLevelDouble()
{
    // The journal belongs to the SStage, which therefore has to outlive the level.
    m_s->journal.push_back("delete " + m_strName);
    // The stages are the double's own.
    m_dwStageCount = 0;
}

CTooltipDouble::CTooltipDouble(SSharedInfos* p, SStage* s, WORD wIndex)
    : CTooltipZone(p, wIndex), m_s(s), m_strName("T" + std::to_string(wIndex))
{
}

HRESULT CTestGameWorld::OnPrepareGame()
{
    // A failure asked for by the test returns before anything is made, leaving the level and
    // tooltip arrays as they were.
    if (m_s->Call("OnPrepareGame") < 0)
        return RESULT_FAILED;
    MakeElements();
    return RESULT_OK;
}

// Expects a world without elements, since it overwrites the arrays and the clock pointer. With
// m_vStages {2, 3} it makes L0 with two stages and L1 with three, and records a total of 5.
void CTestGameWorld::MakeElements()
{
    m_dwLevelCount = static_cast<DWORD>(m_vStages.size());
    // The extra slot keeps the allocation non-empty when there are no levels, and calloc leaves a
    // null after the last one.
    m_ppLevels = static_cast<CLevel**>(std::calloc(m_dwLevelCount + 1, sizeof(CLevel*)));
    DWORD dwStages = 0;
    for (DWORD i = 0; i < m_dwLevelCount; ++i)
    {
        auto* pLevel = new CLevelDouble(m_pSharedInfos, m_s, static_cast<WORD>(i), m_vStages[i]);
        // The hook runs after the constructor's defaults, so its changes stand. The stage total
        // below is summed from the world's m_vStages, not from the shaped level.
        if (m_fnShapeLevel)
            m_fnShapeLevel(pLevel);
        m_ppLevels[i] = pLevel;
        dwStages += m_vStages[i];
    }
    m_dwTooltipCount = m_dwTooltips;
    m_ppTooltips = static_cast<CTooltip**>(std::calloc(m_dwTooltipCount + 1, sizeof(CTooltip*)));
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        m_ppTooltips[i] = new CTooltipDouble(m_pSharedInfos, m_s, static_cast<WORD>(i));
    m_pClock = new CClockDouble(m_pSharedInfos, m_s);
    GameData()->m_dwTotalStages = dwStages;
    // The object total is the number the test set; it is not counted from the levels' stages.
    GameData()->m_dwTotalObjects = m_dwObjects;
}

std::vector<BYTE> Bytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

std::vector<BYTE> RawFile(const std::vector<BYTE>& body)
{
    fixtures::CBufferStream stream;
    // EXPECT records a failed header write but goes on, so the caller still gets bytes back. An
    // empty body gives the header alone.
    EXPECT_TRUE(WriteDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"));
    std::vector<BYTE> out = stream.Bytes();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace
{
const std::string kStaged = std::string(BRANNOC_BINARY_DIR) + "/content/pack/";

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the lines first in their sections: "[S]\nK = V" lines are inserted right after the section's header.
std::string WithFirst(std::string strText, const std::string& strFirst)
{
    // The section carries over from line to line, so strFirst has to open with a section header.
    std::string strSection;
    size_t iLine = 0;
    while (iLine < strFirst.size())
    {
        size_t iEnd = strFirst.find('\n', iLine);
        if (iEnd == std::string::npos)
            iEnd = strFirst.size();
        const std::string strLine = strFirst.substr(iLine, iEnd - iLine);
        // When the last line has no newline, iEnd is the text's size and this step goes past it,
        // which ends the loop.
        iLine = iEnd + 1;
        if (strLine.empty())
            continue;
        if (strLine[0] == '[')
        {
            strSection = strLine;
            // A section the text lacks is appended at its end, so the inserts below have a header
            // to find.
            if (strText.find(strSection + "\r\n") == std::string::npos)
                strText += "\r\n" + strSection + "\r\n";
            continue;
        }
        const size_t iAt = strText.find(strSection + "\r\n");
        // The 2 skips the header's CR LF. Each line lands directly under the header, so several
        // come out reversed: "[S]\nA = 1\nB = 2" puts B above A, and of two lines with the same
        // key the later one ends up first.
        strText.insert(iAt + strSection.size() + 2, strLine + "\r\n");
    }
    return strText;
}
} // namespace

std::string SettingsText(const std::string& strFirst)
{
    std::string strText = ReadText(kStaged + "HiddenObjects.External.Desktop.ini");
    // The staged file has LF line ends or CR LF ones: the inserts follow the file.
    if (strText.find("\r\n") == std::string::npos)
    {
        // WithFirst looks for headers followed by CR LF, so a file with bare LF is converted
        // first. One CR LF anywhere skips this, which keeps existing pairs from getting a second
        // CR.
        std::string strCrLf;
        for (char c : strText)
            strCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        strText = strCrLf;
    }
    return WithFirst(strText, strFirst);
}

std::string GameText(const std::string& strFirst)
{
    size_t nSize = 0;
    const unsigned char* p = BrannocEmbedded("game.params.txt", &nSize);
    return WithFirst(std::string(reinterpret_cast<const char*>(p), nSize), strFirst);
}

bool GamePackEntries(std::vector<std::pair<std::string, std::vector<BYTE>>>* pEntries)
{
    // Cleared before the content check, so a false result leaves an empty list.
    pEntries->clear();
    if (!fs::exists(kStaged + "fonts") || !fs::exists(kStaged + "strings"))
        return false;
    for (const char* pszFolder : {"fonts", "strings"})
    {
        // The directory order is unspecified, so nothing should depend on the order of these
        // entries.
        for (const auto& entry : fs::directory_iterator(kStaged + pszFolder))
        {
            const std::string strText = ReadText(entry.path());
            pEntries->push_back({std::string(pszFolder) + "/" + entry.path().filename().string(), Bytes(strText)});
        }
    }
    pEntries->push_back({"HiddenObjects.External.Desktop.ini", Bytes(SettingsText())});
    for (const char* pszName : {"_menu_dialog.raw", "_menu_hint.raw", "_menu_stars.raw", "_menu_0.raw", "_menu_1.raw"})
        pEntries->push_back({std::string("_raw.full.Win32/") + pszName, RawFile()});
    return true;
}

// The working folder and the environment belong to the whole process, so two of these should not
// be alive at once.
CScratchFolder::CScratchFolder(bool bEnter) : m_bEntered(bEnter)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char szTemplate[] = "/tmp/brannoc-world-XXXXXX";
    EXPECT_NE(mkdtemp(szTemplate), nullptr);
    m_strDir = szTemplate;
    fs::create_directories(m_strDir + "/Data_full_Win32");
    fs::create_directories(m_strDir + "/user");
    setenv("APPDATA", (m_strDir + "/user").c_str(), 1);
    setenv("BRANNOC_LOG_ALL", "1", 1);
    if (m_bEntered)
    {
        // The old folder is saved before the change, because the destructor returns to it.
        EXPECT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
        EXPECT_EQ(chdir(m_strDir.c_str()), 0);
    }
}

CScratchFolder::~CScratchFolder()
{
    // The variables are removed, not put back to values they may have had before.
    unsetenv("BRANNOC_LOG_ALL");
    unsetenv("APPDATA");
    if (m_bEntered)
    {
        // Leaves the folder before it is deleted. The error_code overload below keeps a failed
        // removal from throwing out of the destructor.
        EXPECT_EQ(chdir(m_szOldDir), 0);
    }
    std::error_code error;
    fs::remove_all(m_strDir, error);
}

std::string CScratchFolder::UserFile(const std::string& strName) const
{
    return m_strDir + "/user/Kivlander/Brannoc/Brannoc.v2." + strName;
}

// m_folder is declared first, so the scratch folder is already the working folder here. The
// entries are built just to learn whether the demo content exists, which a test can read from
// m_bContent.
CWorldHarness::CWorldHarness()
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> entries;
    m_bContent = GamePackEntries(&entries);
    m_pWorld = std::make_unique<CTestGameWorld>(&m_stage);
    m_pWorld->m_bForceCharsetFont = 1;
    m_pWorld->m_iPlatform = 0;
}

CWorldHarness::~CWorldHarness()
{
    // Members are destroyed in reverse order, which would take the parameters and the game text
    // before the world; the reset makes the world go first, while they and the journal still
    // exist.
    m_pWorld.reset();
}

void CWorldHarness::WritePack(const std::vector<std::pair<std::string, std::vector<BYTE>>>& changes)
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> entries;
    GamePackEntries(&entries);
    for (const auto& change : changes)
    {
        // Names are compared whole. A change replaces the entry of the same name and moves it to
        // the end; one with no bytes just removes it.
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == change.first; });
        if (it != entries.end())
            entries.erase(it);
        if (!change.second.empty())
            entries.push_back(change);
    }
    std::vector<SPackWriterEntry> pack;
    for (const auto& e : entries)
        pack.push_back({e.first, e.second});
    std::vector<BYTE> out;
    std::string strError;
    ASSERT_TRUE(BuildPack(pack, &out, &strError)) << strError;
    // The path is relative and relies on m_folder having entered the scratch folder. The file is
    // opened after BuildPack has succeeded, so a failed build leaves an earlier pack untouched.
    std::ofstream file("Data_full_Win32/Brannoc_full_Win32.pak", std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

HRESULT CWorldHarness::Load(const std::string& strGameText)
{
    // Kept in a member because the parameter object below is given a pointer into this text; a
    // temporary argument would be gone after the call.
    m_strGameText = strGameText;
    // The engine parameters are empty; the test's text goes in as the game parameters.
    m_pEngineParam = std::make_unique<CParamStatic>(nullptr, 0);
    m_pGameParam = std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(m_strGameText.data()),
                                                  static_cast<DWORD>(m_strGameText.size()));
    CTestGameWorld* w = m_pWorld.get();
    // As the entry does: parameters and modules, the options (they name the world and form the data
    // prefix), then the load.
    if (w->SetParameters(m_pEngineParam.get(), m_pGameParam.get(), nullptr, u"Data_full_Win32\\Brannoc_full_Win32.pak",
                         0, FindPackerEntry, u"world.log") < 0 ||
        ChooseMemoryRenderer(w) < 0)
        return RESULT_FAILED;
    // Reached after both earlier steps have succeeded. The pack is not written here, so WritePack
    // has to come before Load.
    w->LoadOptions(u"Brannoc");
    return w->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF);
}

HRESULT CWorldHarness::Unload()
{
    // The world object stays alive, so "delete world" enters the journal later, when the harness
    // is destroyed.
    return m_pWorld->Unload();
}

std::string CWorldHarness::Log() const
{
    // Reads the log from the working folder, and gives an empty string when there is none yet.
    return ReadText("world.log");
}
} // namespace world_test
