// datatool: one command-line tool over the engine's own code; verbs register themselves in a table.
#include "tools/datatool/Verbs.h"

int main(int argc, char** argv)
{
    return RunDatatool(argc, argv);
}
