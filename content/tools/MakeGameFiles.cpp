// MakeGameFiles: writes the game's own files of the pack (tooltips, clock, labels, title screens, menu dialog,
// hint and star sounds, and the models they load) from the level sources into the staging folder.
#include <cstdio>
#include <string>

#include "content/tools/GameFiles.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: MakeGameFiles LEVELS_FOLDER STAGE_FOLDER\n");
        return 2;
    }
    SGameSource game;
    std::string strError;
    if (!ReadGameSource(argv[1], &game, &strError))
    {
        std::fprintf(stderr, "MakeGameFiles: %s\n", strError.c_str());
        return 1;
    }
    SFileProblems problems;
    const SContentNames names = ShippedContentNames();
    CContentFiles files(game, names, &problems);
    const bool bOk = files.WriteAll(argv[2]);
    for (const std::string& s : problems.list)
        std::fprintf(stderr, "MakeGameFiles: %s\n", s.c_str());
    return bOk ? 0 : 1;
}
