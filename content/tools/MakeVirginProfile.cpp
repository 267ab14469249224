// Writes the pack's virgin profile: the game world is loaded on the demo data, headless on the memory renderer,
// and its own SaveProfile writes a reset record with the world's state right after the load.
//
// MakeVirginProfile STAGE DATA RUN
//   STAGE  the staged pack files (the profile goes to STAGE/_raw.full.Win32/_profile.full.raw)
//   DATA   the data folder with the loose files (sounds, music, splash pictures)
//   RUN    a scratch folder: it gets Data_full_Win32/ (a pack of STAGE and links to the loose files) and the
//          user data folder the load looks into
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/Embedded.h"
#include "content/tools/GameFiles.h"
#include "engine/core/DataHeader.h"
#include "engine/core/FileStream.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProgressRecord.h"
#include "platform/win32/Utf.h"
#include "support/MemoryEngine.h"

namespace fs = std::filesystem;

namespace
{
const char* const kProfileEntry = "_raw.full.Win32/_profile.full.raw";

int Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "MakeVirginProfile: %s\n", strWhat.c_str());
    return 1;
}

bool ReadWhole(const fs::path& path, std::vector<BYTE>* pData)
{
    std::ifstream in(path, std::ios::binary);
    pData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bool(in) || in.eof();
}

// The pack of every staged file but an older profile.
bool WritePreloadPack(const fs::path& stage, const fs::path& pack, std::string* pError)
{
    std::vector<SPackWriterEntry> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(stage, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (!it->is_regular_file(ec))
            continue;
        SPackWriterEntry entry;
        entry.strName = it->path().lexically_relative(stage).generic_string();
        if (entry.strName == kProfileEntry)
            continue;
        if (!ReadWhole(it->path(), &entry.data))
            return *pError = "cannot read " + it->path().string(), false;
        entries.push_back(std::move(entry));
    }
    if (ec)
        return *pError = "cannot walk " + stage.string() + ": " + ec.message(), false;
    std::vector<BYTE> out;
    if (!BuildPack(entries, &out, pError))
        return false;
    std::ofstream file(pack, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file) || (*pError = "cannot write " + pack.string(), false);
}

CBaseObject* MakeHeadlessRenderer(SSharedInfos* p)
{
    return new C3DEngineMemory(p);
}

CParamStatic* MakeReader(const char* pszName)
{
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded(pszName, &nSize);
    return pText ? new CParamStatic(pText, DWORD(nSize)) : nullptr;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: MakeVirginProfile STAGE DATA RUN");
    const fs::path stage = fs::absolute(argv[1]), data = fs::absolute(argv[2]), run = fs::absolute(argv[3]);
    std::error_code ec;
    fs::remove_all(run, ec);
    const fs::path runData = run / "Data_full_Win32";
    if (!fs::create_directories(runData, ec) || !fs::create_directories(run / "user", ec))
        return Fail("cannot make " + run.string());
    std::string strError;
    if (!WritePreloadPack(stage, runData / "Brannoc_full_Win32.pak", &strError))
        return Fail(strError);
    for (const fs::directory_entry& e : fs::directory_iterator(data, ec))
        if (e.is_regular_file() && e.path().extension() != ".pak")
            fs::create_symlink(e.path(), runData / e.path().filename(), ec);
    if (ec)
        return Fail("cannot link the loose files of " + data.string() + ": " + ec.message());

    // The load runs where the program would, with a user data folder of its own and every step logged.
    if (chdir(run.c_str()) != 0)
        return Fail("cannot enter " + run.string());
    setenv("APPDATA", (run / "user").c_str(), 1);
    setenv("BRANNOC_LOG_ALL", "1", 1);

    std::unique_ptr<CParamStatic> pEngine(MakeReader("engine.params.txt")), pGame(MakeReader("game.params.txt"));
    if (!pEngine || !pGame)
        return Fail("no built-in parameter texts");
    auto pWorld = std::make_unique<CHiddenObjectsWorld>();
    pWorld->m_bForceCharsetFont = 1;
    pWorld->m_iPlatform = 0;
    SSharedInfos* pInfos = pWorld->m_pSharedInfos;
    if (!pInfos->m_pGameData ||
        pWorld->SetParameters(pEngine.get(), pGame.get(), nullptr, u"Data_full_Win32\\Brannoc_full_Win32.pak", 0,
                              FindPackerEntry, u"profile.log") < 0 ||
        RegisterModuleWithDesc(pInfos, MODULE_RENDERER, MODULE_ID_RENDERER_GL, MakeHeadlessRenderer) < 0 ||
        ValidPlatform(MODULE_ID_RENDERER_GL, 0, 0, 0, pInfos) < 0)
        return Fail("cannot set up the world");
    // The load's steps (and anything a sanitizer reports) go to a file of the scratch folder, not to the build's
    // output.
    std::fflush(stderr);
    const int iStderr = dup(2);
    const int iOutput = open((run / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (iStderr < 0 || iOutput < 0 || dup2(iOutput, 2) < 0)
        return Fail("cannot quiet the output");
    close(iOutput);
    pWorld->LoadOptions(u"Brannoc");
    if (pWorld->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF) < 0)
    {
        pWorld->Unload();
        std::fflush(stderr);
        dup2(iStderr, 2);
        return Fail("the world's load failed; its log:\n" + ReadText(run / "profile.log"));
    }

    // A new game's record: nothing played, every time unset, no tutorial seen.
    std::vector<SLevelTime> times(pWorld->m_dwLevelCount ? pWorld->m_dwLevelCount : 1);
    SProgressRecord record = {};
    record.m_pLevelTimes = times.data();
    ResetProgressRecord(&record, pWorld->m_dwLevelCount);

    const fs::path out = stage / kProfileEntry;
    fs::create_directories(out.parent_path(), ec);
    const std::u16string path = Utf8ToUtf16(out.string());
    CFileStream stream(STREAM_WRITE, path.c_str());
    bool bOk = stream.Open() >= 0 && WriteDataHeader(&stream, DATA_HEADER_VERSION, g_pszContentAppName) &&
               pWorld->SaveProfile(&stream, &record) >= 0;
    bOk &= stream.Close() >= 0;
    const bool bUnloaded = pWorld->Unload() >= 0;
    pWorld.reset();
    std::fflush(stderr);
    dup2(iStderr, 2);
    if (!bOk)
        return Fail("cannot write " + out.string());
    if (!bUnloaded)
        return Fail("the world's unload failed; its log:\n" + ReadText(run / "profile.log"));
    return 0;
}
