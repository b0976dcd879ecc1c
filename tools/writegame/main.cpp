// write_game: writes a runnable game folder from a folder of plain sources.
#include "writegame/GameFolderWriter.h"

#include "lang/Exception.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr,
                 "usage: write_game [--effects <folder>] <source folder> <game folder>\n"
                 "  Writes a game folder from plain sources: game.txt (settings, 'key = value' lines)\n"
                 "  becomes config.lua; *.lua scripts and levels are encrypted with the folder's keys\n"
                 "  (made on the first write, kept on later ones); <sheet>.frames beside <sheet>.png\n"
                 "  (lines of NAME X Y WIDTH HEIGHT PIVOTX PIVOTY) becomes the sprite container\n"
                 "  <sheet>.dat; other files are copied. The effect files come from --effects, by\n"
                 "  default %s.\n",
                 TARVOLO_EFFECT_DIR);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string effects = TARVOLO_EFFECT_DIR;
    std::string folders[2];
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--effects") == 0 && i + 1 < argc)
            effects = argv[++i];
        else if (argv[i][0] == '-' || count == 2)
            return usage();
        else
            folders[count++] = argv[i];
    }
    if (count != 2)
        return usage();
    try
    {
        writegame::GameFolderWriter(folders[0], folders[1], effects).write();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "write_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
