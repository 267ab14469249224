// Writes the play-through event scripts of the demo game from its level sources, one for each game mode.
//
// MakePlayScripts LEVELS STRINGS GAMEPARAMS OUT
//   LEVELS      content/levels/
//   STRINGS     the English strings source (content/strings/strings.en.txt)
//   GAMEPARAMS  the game's built-in settings text (data/game.params.txt: the menubar and toolbar sizes)
//   OUT         the folder of the scripts: playthrough.txt (a new story), playthrough_timed.txt (a new timed game)
//               playthrough.levels (one "NAME FIRST LAST" line per level, its frames in both scripts) and
//               playthrough.checks (what the snaps of both scripts show: the tabs on the menubar, the places of the
//               objects found in an earlier stage)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "content/tools/PlayScripts.h"

namespace
{
int Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "MakePlayScripts: %s\n", strWhat.c_str());
    return 1;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "KEY = value" lines of a text (strings source or settings text); other lines are left out.
std::map<std::string, std::string> ReadPairs(const std::string& strPath)
{
    std::map<std::string, std::string> pairs;
    std::ifstream in(strPath, std::ios::binary);
    for (std::string line; std::getline(in, line);)
    {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.rfind("#", 0) == 0 || line.rfind("//", 0) == 0)
            continue;
        pairs[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return pairs;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return Fail("usage: MakePlayScripts LEVELS STRINGS GAMEPARAMS OUT");
    SGameSource game;
    std::string strError;
    if (!ReadGameSource(argv[1], &game, &strError))
        return Fail(strError);
    const std::map<std::string, std::string> texts = ReadPairs(argv[2]);
    if (texts.empty())
        return Fail(std::string("no texts in ") + argv[2]);

    // The menubar's width is written in its picture's name ("name.WxH.png"); the toolbar's two heights.
    const std::map<std::string, std::string> params = ReadPairs(argv[3]);
    SPlayGeometry geometry;
    auto number = [&](const char* pszKey, float* pf)
    {
        auto it = params.find(pszKey);
        return it != params.end() && std::sscanf(it->second.c_str(), "%f", pf) == 1;
    };
    auto menubar = params.find("MENUBAR_TEXTURE_FILE_NAME");
    int iW = 0, iH = 0;
    const std::string strMenubar = menubar == params.end() ? std::string() : menubar->second;
    const size_t ext = strMenubar.rfind('.');
    const size_t dot = ext == std::string::npos || ext == 0 ? std::string::npos : strMenubar.rfind('.', ext - 1);
    if (dot == std::string::npos || std::sscanf(strMenubar.c_str() + dot + 1, "%dx%d", &iW, &iH) != 2 ||
        !number("TOOLBAR_HEIGHT_SIMPLE_TEXTS_SIZE", &geometry.fBarTexts) ||
        !number("TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE", &geometry.fBarPictures) ||
        !number("SKIP_CHARGE_MINUTES", &geometry.fSkipChargeMinutes))
        return Fail(std::string("the menubar and toolbar sizes or the SKIP charge are not in ") + argv[3]);
    geometry.fMenubarW = float(iW);

    std::filesystem::create_directories(argv[4]);
    const std::string strOut = argv[4];
    std::vector<SPlayedLevel> levels;
    std::string strChecks;
    for (const bool bTimed : {false, true})
    {
        CEventScript script(33);
        SPlayChecks checks;
        levels.clear();
        if (!MakePlayThrough(game, texts, geometry, bTimed, &script, &levels, &checks, &strError))
            return Fail(strError);
        const std::string strText = checks.Text();
        if (bTimed && strText != strChecks)
            return Fail("the timed play-through's snaps show other things than the story's");
        strChecks = strText;
        std::ofstream(strOut + (bTimed ? "/playthrough_timed.txt" : "/playthrough.txt"), std::ios::binary)
            << script.Text();
    }
    std::ostringstream list;
    for (const SPlayedLevel& l : levels)
        list << l.strName << " " << l.iFirstFrame << " " << l.iLastFrame << "\n";
    std::ofstream(strOut + "/playthrough.levels", std::ios::binary) << list.str();
    std::ofstream(strOut + "/playthrough.checks", std::ios::binary) << strChecks;
    return 0;
}
