// Writes the seeds of the fuzz targets that run inside the demo game's world, each made by the writer of its format:
// the world's own saves, the level's own state records, the demo pack's entries (string tables, settings files,
// written by the content build), the game text's panel sections, HTTP replies as the score service sends them, and
// a small TrueType face of the tests' TrueType writer.
//
// make_fuzz_seeds SEEDS           writes them into SEEDS (tests/fuzz/seeds of the source tree)
// make_fuzz_seeds --check SEEDS   compares them with SEEDS and lists every one that differs or is missing: the world's
//                                 saves follow the demo content, and a stale seed would stop at the save's first check
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Embedded.h"
#include "engine/core/Fields.h"
#include "engine/core/MemoryStream.h"
#include "engine/services/StringsFile.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProgressRecord.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "support/BufferStream.h"
#include "support/TrueTypeFixture.h"

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<uint8_t>;

fs::path g_seeds;
bool g_bCheck = false;
int g_nStale = 0;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& strTarget, const std::string& strName, const Bytes& data)
{
    const fs::path dir = g_seeds / strTarget;
    if (g_bCheck)
    {
        if (ReadFile(dir / strName) != data)
        {
            std::fprintf(stderr, "make_fuzz_seeds: %s is not what its writer makes now\n", (dir / strName).c_str());
            ++g_nStale;
        }
        return;
    }
    fs::create_directories(dir);
    std::ofstream out(dir / strName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out)
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (dir / strName).c_str());
        std::exit(1);
    }
}

Bytes Text(const std::string& str)
{
    return Bytes(str.begin(), str.end());
}

Bytes Entry(CHiddenObjectsWorld* pWorld, const char16_t* pszName)
{
    Bytes data = ReadMainPackEntry(pWorld, pszName);
    if (data.empty())
    {
        std::fprintf(stderr, "make_fuzz_seeds: the demo pack has no entry %s\n",
                     std::string(pszName, pszName + std::char_traits<char16_t>::length(pszName)).c_str());
        std::exit(1);
    }
    return data;
}

Bytes Table(const std::vector<std::u16string>& entries)
{
    Bytes out;
    if (!BuildStringTable(entries, &out))
        std::exit(1);
    return out;
}

// ---- seeds from the world's own saves ----

// Clicks after a save or a level's records: eight places spread over the scene.
Bytes WithClicks(Bytes data)
{
    for (int i = 0; i < int(FUZZ_CLICKS); ++i)
    {
        for (int v : {128 + 256 * (i % 4), 192 + 384 * (i / 4)})
        {
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
        }
    }
    return data;
}

// The saves of each level: as the world left it after its load, and after a few frames of play (then with clicks).
void ProfileSeeds(CHiddenObjectsWorld* pWorld)
{
    Write("profile_world", "no_level", FuzzBaseline(-1));
    std::vector<INT> hidden;
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
        if (pWorld->m_ppLevels[i]->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS)
            hidden.push_back(INT(i));
    // The hidden-object level's own records: its index among the hidden-object levels, state and progress.
    auto LevelRecords = [&](DWORD i, const std::string& strName, bool bClicks)
    {
        const auto it = std::find(hidden.begin(), hidden.end(), INT(i));
        if (it == hidden.end())
            return;
        fixtures::CBufferStream records(Bytes{uint8_t(it - hidden.begin())});
        CLevel* pLevel = pWorld->m_ppLevels[i];
        if (pLevel->WriteState(&records) < 0 || pLevel->WriteProgress(&records) < 0)
            std::exit(1);
        Write("hidden_objects_state", strName, records.Bytes());
        if (bClicks)
            Write("hidden_objects_state", strName + "_clicks", WithClicks(records.Bytes()));
    };
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
    {
        const std::string strLevel = "level_" + std::to_string(i);
        const Bytes& save = FuzzBaseline(INT(i));
        Write("profile_world", strLevel, save);
        CMemoryStream stream(STREAM_READ, save.data(), DWORD(save.size()));
        if (stream.Open() < 0 || pWorld->LoadProfile(&stream, FuzzRecord(pWorld), 1, 1) < 0)
            std::exit(1);
        LevelRecords(i, strLevel, false);
        // A new game's level: its first stage is entered.
        FuzzRecord(pWorld)->m_bUsed = 0;
        PlayFuzzGame(pWorld, 40);
        fixtures::CBufferStream played;
        if (pWorld->m_iLevel != INT(i) || pWorld->SaveProfile(&played, FuzzRecord(pWorld)) < 0)
            std::exit(1);
        Write("profile_world", strLevel + "_played", played.Bytes());
        Write("profile_world", strLevel + "_clicks", WithClicks(played.Bytes()));
        LevelRecords(i, strLevel + "_played", true);
        RestoreFuzzGame(pWorld, INT(i));
        // Each level's play starts as a fuzz input does.
        EndFuzzInput();
    }
}

// The lines of the game text from the first panel section on.
Bytes PanelSections()
{
    size_t nSize = 0;
    const char* pText = reinterpret_cast<const char*>(BrannocEmbedded("game.params.txt", &nSize));
    const std::string text(pText, nSize);
    const size_t at = text.find("[MORE_BONUS]");
    if (at == std::string::npos)
        std::exit(1);
    return Text(text.substr(at));
}

Bytes HttpReply(const std::string& strHead, const std::string& strBody)
{
    return Text(strHead + "\r\n\r\n" + strBody);
}
} // namespace

int main(int argc, char** argv)
{
    g_bCheck = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !g_bCheck)
    {
        std::fprintf(stderr, "usage: make_fuzz_seeds [--check] SEEDS\n");
        return 1;
    }
    g_seeds = argv[argc - 1];
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    const char16_t* const kStrings = u"strings/_strings.en";

    ProfileSeeds(pWorld);

    const Bytes legals = Table({u"Brannoc, a demo game.|All rights reserved.", u"@http://127.0.0.1:8765/legal",
                                u"Fonts: DejaVu.|Pictures drawn by code."});
    Write("credits_legals", "en",
          JoinFuzzParts({Entry(pWorld, (std::u16string(kStrings) + u".credits_main.utf8.indexed.ucs2.raw").c_str()),
                         Entry(pWorld, u"strings/_strings.fr.credits_main.utf8.indexed.ucs2.raw"), legals}));

    Write("more_panels", "demo",
          JoinFuzzParts({PanelSections(), Entry(pWorld, u"HiddenObjects.MoreGames.Win32.ini"),
                         Entry(pWorld, (std::u16string(kStrings) + u".moregames.utf8.indexed.ucs2.raw").c_str()),
                         Entry(pWorld, (std::u16string(kStrings) + u".morebonus.utf8.indexed.ucs2.raw").c_str())}));

    for (const char16_t* pszCode : {u"en", u"fr"})
    {
        const std::u16string base = u"strings/_strings." + std::u16string(pszCode);
        Write("strings_manager", std::string(pszCode, pszCode + 2),
              JoinFuzzParts({Entry(pWorld, u"strings/_symbols.utf8.indexed.ucs2.raw"),
                             Entry(pWorld, (base + u".utf8.indexed.ucs2.raw").c_str()),
                             Entry(pWorld, (base + u".commons.utf8.indexed.ucs2.raw").c_str())}));
    }

    Bytes font = {30, 3};
    const Bytes face = fixtures::WriteSmallTrueType();
    const Bytes grid = Text("[FONT]\r\nNB_COL = 16\r\nNB_ROW = 16\r\nSPACE = 1.3\r\nMAJ_A = 2.5\r\nMAJ_O = 16.5\r\n"
                            "MIN_a = 2.7\r\n0 = 1.4\r\nPOINT = 15.3\r\nVIRGULE = 13.3\r\n");
    const Bytes parts = JoinFuzzParts({face, grid});
    font.insert(font.end(), parts.begin(), parts.end());
    Write("font_sources", "face_and_grid", font);

    // The service's answers as its stand-in sends them (HTTP/1.0, a length, a close), and the shapes a server
    // may give the same body.
    const std::string strOk = "HTTP/1.0 200 OK\r\nServer: BaseHTTP/0.6 Python/3\r\nContent-Type: text/plain";
    for (const char* pszReply : {"1", "2", "-1", "-2", "-3"})
        for (int iFlow = 0; iFlow < 2; ++iFlow)
        {
            Bytes seed = {uint8_t(iFlow)};
            const Bytes reply =
                HttpReply(strOk + "\r\nContent-Length: " + std::to_string(std::strlen(pszReply)), pszReply);
            seed.insert(seed.end(), reply.begin(), reply.end());
            Write("score_reply", std::string(iFlow ? "score_" : "user_") + pszReply, seed);
        }
    const std::pair<const char*, Bytes> shapes[] = {
        {"chunked", HttpReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "1\r\n1\r\n0\r\n\r\n")},
        {"interim", HttpReply("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1", "1")},
        {"no_length", HttpReply("HTTP/1.0 200 OK", "2")},
        {"redirect", HttpReply("HTTP/1.1 302 Found\r\nLocation: /api/again\r\nContent-Length: 0", "")},
        {"not_found", HttpReply("HTTP/1.1 404 Not Found\r\nContent-Length: 9", "not found")},
        {"unknown_text", HttpReply(strOk + "\r\nContent-Length: 2", "1\n")},
    };
    for (const auto& [pszName, reply] : shapes)
    {
        Bytes seed = {1};
        seed.insert(seed.end(), reply.begin(), reply.end());
        Write("score_reply", pszName, seed);
    }
    if (g_nStale)
    {
        std::fprintf(stderr, "make_fuzz_seeds: %d stale seeds; write them anew with: make_fuzz_seeds %s\n", g_nStale,
                     g_seeds.c_str());
        return 1;
    }
    return 0;
}
