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
                 "  becomes config.lua; *.lua scripts and levels are encrypted with the game's keys,\n"
                 "  which the first write keeps in game.keys beside game.txt (keep it with the sources:\n"
                 "  a game written with other keys cannot read its players' saves); <sheet>.frames\n"
                 "  beside <sheet>.png (lines of NAME X Y WIDTH HEIGHT PIVOTX PIVOTY) becomes the sprite\n"
                 "  container <sheet>.dat; other files are copied. The effect files come from --effects,\n"
                 "  by default %s.\n"
                 "  The game folder is new, empty or one that write_game wrote; it is written whole and\n"
                 "  put in place in one step (a failed write leaves it as it was). Files no longer made\n"
                 "  from the sources go; files of others' stay, and a write that would replace one is\n"
                 "  refused.\n",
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
