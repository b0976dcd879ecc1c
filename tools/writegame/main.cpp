// write_game: writes a runnable game folder from a folder of plain sources.
#include "writegame/FolderKeys.h"
#include "writegame/GameFolderWriter.h"
#include "writegame/PrintableText.h"
#include "writegame/StandardErrorLog.h"

#include "lang/Exception.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace
{

volatile std::sig_atomic_t caught = 0;

void stop(int signal)
{
    caught = signal;
    writegame::GameFolderWriter::interrupt();
}

/// Ends as the signal that interrupted the write would have ended it.
void endAsInterrupted()
{
    if (!caught)
        return;
    std::signal(caught, SIG_DFL);
    std::raise(caught);
}

// Asked for, the usage goes to standard output with status 0; after a
// wrong use, to standard error with 2.
int usage(std::FILE* out = stderr, int status = 2)
{
    std::fprintf(out,
                 "usage: write_game [--effects <folder>] <source folder> <game folder>\n"
                 "       write_game --keys-differ <source folder> <game folder>\n"
                 "       write_game -h | --help\n"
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
                 "  refused. It needs write permission in the game folder's parent, where the new\n"
                 "  folder is written beside it.\n"
                 "  With --keys-differ it writes nothing and exits 0 when the game folder's config.lua\n"
                 "  holds other data keys than the sources' game.keys (a write there is refused), 1 when\n"
                 "  they are the same or either file is missing, 2 when one cannot be read.\n",
                 TARVOLO_EFFECT_DIR);
    return status;
}

void printError(const char* what)
{
    std::fprintf(stderr, "write_game: %s\n", writegame::PrintableText::of(what).c_str());
}

/// A wrong use: what is wrong, then the usage.
int wrongUse(const std::string& fault)
{
    printError(fault.c_str());
    return usage();
}

/// The status of --keys-differ: 0 when the game folder's keys differ.
int keysDiffer(const std::string& source, const std::string& game)
{
    try
    {
        return writegame::GameFolderWriter(source, game, std::string()).holdsOtherKeys() ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        printError(e.what());
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(stdout, 0);
    if (argc > 1 && std::strcmp(argv[1], "--keys-differ") == 0)
        return argc == 4 ? keysDiffer(argv[2], argv[3]) : usage();
    std::string effects = TARVOLO_EFFECT_DIR;
    std::string folders[2];
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--effects") == 0 && i + 1 < argc)
            effects = argv[++i];
        else if (std::strcmp(argv[i], "--effects") == 0)
            return wrongUse("--effects needs the folder of effect files after it");
        else if (std::strcmp(argv[i], "--keys-differ") == 0)
            return wrongUse("--keys-differ comes first, with no other option");
        else if (argv[i][0] == '-')
            return wrongUse(std::string("unknown option '") + argv[i] + "'");
        else if (count == 2)
            return wrongUse(std::string("one folder too many: '") + argv[i] +
                            "'; give the sources, then the game folder");
        else
            folders[count++] = argv[i];
    }
    if (count == 1)
        return wrongUse("the game folder to write is missing after the sources");
    if (count != 2)
        return usage();
    writegame::StandardErrorLog log;
    // Stopped, the write removes what it had begun before the process ends.
    // Without SA_RESTART: a stop ends an open that waits for a lease at once.
    struct sigaction stopping = {};
    stopping.sa_handler = stop;
    sigemptyset(&stopping.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stopping, nullptr);
    writegame::GameFolderWriter writer(folders[0], folders[1], effects);
    try
    {
        writer.write();
    }
    catch (const std::exception& e)
    {
        printError(e.what());
        endAsInterrupted();
        return 1;
    }
    if (!writer.savesOfNewKeys().empty())
        std::printf("write_game: new data keys in %s/%s; they read the saves in %s (below the data "
                    "folder), which no game with other keys may share\n",
                    writegame::PrintableText::of(folders[0]).c_str(), writegame::FolderKeys::FILE_NAME,
                    writegame::PrintableText::of(writer.savesOfNewKeys()).c_str());
    // Other sources may have written that folder: then only this line tells
    // that these took another game's keys.
    if (writer.tookEarlierKeys())
        std::printf(
            "write_game: data keys taken from %s/config.lua, written before, into %s/%s; they read the "
            "saves of the game written there, so when other sources wrote it, remove the key file and "
            "write into another folder\n",
            writegame::PrintableText::of(folders[1]).c_str(),
            writegame::PrintableText::of(folders[0]).c_str(), writegame::FolderKeys::FILE_NAME);
    // Past the last check the new folder goes in place whatever comes: the
    // status says what is there, not that a signal came.
    if (caught)
        std::fprintf(stderr,
                     "write_game: interrupted once the new folder was being put in place; it is in place at "
                     "%s and the write is done\n",
                     writegame::PrintableText::of(folders[1]).c_str());
    return 0;
}
