/*
 * Tests GameFolderWriter and the write_game program built on it, end to end on temporary folders:
 * a source folder (settings in game.txt, scripts, levels, an image with its frame list, a sound),
 * a folder of effect files, and the game folder written from them. The fixture builds the sources,
 * writes in-process through write() or runs the program as a child, and compares snapshots of the
 * game folder taken before and after, so a refused, stopped or killed write can be shown to have
 * changed nothing. ChangingWriter and EndingWriter override the writer's hooks to change the
 * folder in the middle of a write. Keys live in game.keys among the sources, and the writer's
 * leftovers beside the game folder carry ".write_game-" in their names.
 */
#include "writegame/GameFolderWriter.h"

#include "LuaFileReader.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "support/CapturingLogListener.h"
#include "support/ChildProcess.h"
#include "support/FakeContext.h"
#include "support/FileLease.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"
#include "support/UnprivilegedProgram.h"
#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"
#include "writegame/GameSettings.h"
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using writegame::FolderKeys;
using writegame::FolderRecord;
using writegame::GameFolderWriter;

namespace
{

const char* const SETTINGS =
    "name = Little Game\npublisher = Me\nproduct = Little\nwidth = 320\nheight = 200\n";
/// The first line of config.lua from write_game before it kept a record.
const char* const UNRECORDED_HEAD =
    "-- Written by write_game; written again, the folder keeps its data keys.";
const char* const FRAMES = "# frames\nSHIP 0 0 16 8 8 4\nROCK 16 0 48 32 -2 40\n";

/// The entries of `folder` whose names hold `part`.
std::vector<std::string> entriesWith(const std::string& folder, const std::string& part)
{
    // Matches the part anywhere in the name, not only as a prefix; directory_iterator throws if
    // the folder cannot be opened.
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(part) != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

class GameFolderWriterTest : public ::testing::Test
{
protected:
    // Every test gets its own src, game and fx under one TempFolder; the game folder is not
    // created here, so the first write makes it.
    GameFolderWriterTest() : source(root.file("src")), game(root.file("game")), effects(root.file("fx"))
    {
        put("game.txt", SETTINGS);
        put("scripts/gamelogic.lua", "answer = 42\n");
        put("scripts/starLimits.lua", "level1 = {1, 2, 3}\n");
        put("levels/one.lua", "filename = 'one.lua'\nobjects = {}\n");
        test::PngFixture png;
        png.width = 64;
        png.height = 32;
        // 64 * 32 * 3 bytes, all of one value, for the 64x32 image that the frame lists are
        // checked against.
        png.pixels.assign(64 * 32 * 3, 0x7F);
        const test::Bytes image = test::makePng(png);
        put("images/sheet.png", std::string(image.begin(), image.end()));
        put("images/sheet.frames", FRAMES);
        // The explicit length 12 keeps the zero bytes; constructed from the literal alone, the
        // string would stop at the first of them.
        put("sounds/beep.wav", std::string("RIFF\0\0\0\0WAVE", 12));
        // A dot file among the sources; the first test's list of written files leaves it out.
        put(".notes", "not part of the game");
        test::writeFile(effects + "/sprite.fx", "technique t {}\n");
        test::writeFile(effects + "/sprite.vs", "void main() {}\n");
    }

    void put(const std::string& name, const std::string& text) { test::writeFile(source + "/" + name, text); }

    // A fresh writer for every write, so nothing carries over between writes except what is on
    // disk.
    void write() { GameFolderWriter(source, game, effects).write(); }

    /// Makes the game folder one written before write_game kept its record:
    /// the older head on config.lua, and no .write_game.
    void writtenBeforeTheRecord()
    {
        const std::string config = test::readFile(game + "/config.lua");
        // Only the first line is replaced by the older head; the settings and keys below it stay
        // as written.
        test::writeFile(game + "/config.lua",
                        std::string(UNRECORDED_HEAD) + "\n" + config.substr(config.find('\n') + 1));
        fs::remove(game + "/.write_game");
    }

    /// The message of a failed write, or "" when it succeeds.
    std::string faultOfWrite()
    {
        try
        {
            write();
        }
        catch (const lang::Exception& e)
        {
            return e.what();
        }
        return std::string();
    }

    /// Every file of the game folder and its bytes; folders as "<name>/"
    /// with their mode, and links as "-> <target>". What lies in a folder
    /// that this user may not look through is left out.
    std::map<std::string, std::string> snapshot() const { return snapshotOf(game); }

    static std::map<std::string, std::string> snapshotOf(const std::string& folder)
    {
        std::map<std::string, std::string> entries;
        // A folder that does not exist snapshots as empty, so a refused first write can be
        // compared with nothing.
        if (!test::exists(folder))
            return entries;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
             ++it)
        {
            const fs::path path = it->path();
            const std::string name = path.lexically_relative(folder).generic_string();
            const fs::file_status status = fs::symlink_status(path);
            // symlink_status rather than status, so a link is recorded as a link and its target is
            // never read.
            if (fs::is_symlink(status))
                entries[name] = "-> " + fs::read_symlink(path).string();
            else if (!fs::is_directory(status))
                entries[name] = test::readFile(path.string());
            else
            {
                std::ostringstream mode;
                mode << "mode " << std::oct << static_cast<int>(status.permissions());
                // Folders are recorded with their mode in octal, so a changed mode shows as a
                // changed entry; not descending into an unreadable folder keeps the iterator from
                // failing there.
                entries[name + "/"] = mode.str();
                // The writer, as this user, can neither see nor change what
                // it holds without changing its mode first.
                if (::access(path.c_str(), R_OK | X_OK) != 0)
                    it.disable_recursion_pending();
            }
        }
        return entries;
    }

    /// The names of the regular files in the game folder.
    std::vector<std::string> fileNames() const
    {
        // Folder entries end in "/" and link entries start with "-> ", the two markers snapshotOf
        // writes; every other entry is a regular file.
        std::vector<std::string> names;
        for (const auto& entry : snapshot())
            if (entry.first.back() != '/' && entry.second.compare(0, 3, "-> ") != 0)
                names.push_back(entry.first);
        return names;
    }

    /// A key of the game folder's config.lua, read as the game reads it.
    std::string key(const std::string& entry) const
    {
        lua::LuaState state;
        lua::LuaTable config(&state);
        const std::string text = test::readFile(game + "/config.lua");
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        config.load(in);
        return config.isString(entry) ? config.getString(entry) : "<none>";
    }

    /// That the game folder holds `file` as written from a source of
    /// `text`: copied as it is, or a script that sets `answer` (when not 0).
    void expectWrittenFrom(const std::string& file, const std::string& text, int answer) const
    {
        const std::string written = test::readFile(game + "/" + file);
        // answer 0 means the file must equal the source byte for byte; any other value means a
        // script, read back through LuaFileReader with the folder's scriptDataKey.
        if (answer == 0)
        {
            EXPECT_EQ(text, written);
            return;
        }
        lua::LuaState state;
        lua::LuaTable logic(&state);
        LuaFileReader::load(FolderKeys::bytes(key("scriptDataKey")),
                            std::vector<uint8_t>(written.begin(), written.end()), logic, file);
        EXPECT_EQ(static_cast<float>(answer), logic.getNumber("answer"));
    }

    /// A key of the key file in the sources, from its line "entry = <key>".
    std::string keptKey(const std::string& entry) const
    {
        const std::string text = test::readFile(keyFile());
        const size_t at = text.find("\n" + entry + " = ");
        // The entry is found only after a line break, so it cannot be on the key file's first
        // line, which the writer uses for its comment. at + entry.size() + 4 skips the line break,
        // the name and " = ": for saveDataKey that is 1 + 11 + 3 characters. The next 64
        // characters are the key.
        return at == std::string::npos ? "<none>" : text.substr(at + entry.size() + 4, 64);
    }

    /// Temporaries of the writer left beside the game folder or in the sources.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        // Both the game folder's parent (root) and the sources are searched; any name holding
        // ".write_game-" counts, the turn file included, so every expectation of no leftovers also
        // requires that the turn file is gone.
        for (const std::string& folder : {root.getPath(), source})
        {
            // The sources may be moved away.
            if (!test::exists(folder))
                continue;
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                if (e.path().filename().string().find(".write_game-") != std::string::npos)
                    found.push_back(e.path().string());
        }
        return found;
    }

    std::string keyFile() const { return source + "/game.keys"; }

    /// The file whose lock is a write's turn at the game folder.
    std::string turnFile() const
    {
        // For a game folder /x/game this is /x/.game.write_game-turn: beside the game folder, not
        // inside it.
        return (fs::path(game).parent_path() /
                ("." + fs::path(game).filename().string() + ".write_game-turn"))
            .string();
    }

    /// The command that runs write_game on the fixture's folders as its
    /// user would: under root, as an unprivileged user, since root writes
    /// through any folder's mode.
    std::vector<std::string> program()
    {
        // static: the unprivileged program is set up once for the whole test program.
        static const test::UnprivilegedProgram writeGame(WRITE_GAME);
        // Under root, every entry of the fixture is handed to the unprivileged user; lchown
        // changes links themselves, not what they lead to.
        if (geteuid() == 0)
        {
            const uid_t user = test::UnprivilegedProgram::USER;
            EXPECT_EQ(0, ::chown(root.getPath().c_str(), user, user));
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(root.getPath()))
                EXPECT_EQ(0, ::lchown(e.path().c_str(), user, user)) << e.path();
        }
        // --effects and its folder first, then the sources and the game folder, the order of the
        // usage line.
        return writeGame.command({"--effects", effects, source, game});
    }

    /// Runs the program to its end: its status, standard output and error,
    /// and the most memory it held, in KiB, when `maxResidentKiB` is given.
    int runProgram(std::string& out, std::string& error, long* maxResidentKiB = nullptr)
    {
        // With maxResidentKiB the command is prefixed by /usr/bin/time -f %M, which writes the
        // child's peak resident size in KiB to memory.txt.
        std::vector<std::string> command = program();
        // A process spawned from this one takes over its peak memory along
        // with its memory; one that a fresh process forks does not.
        if (maxResidentKiB)
            command.insert(command.begin(), {"/usr/bin/time", "-f", "%M", "-o", root.file("memory.txt")});
        test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"),
                                 root.file("stdout.txt"));
        EXPECT_TRUE(child.wait(60));
        out = test::readFile(root.file("stdout.txt"));
        error = test::readFile(root.file("stderr.txt"));
        fs::remove(root.file("stdout.txt"));
        fs::remove(root.file("stderr.txt"));
        // The leading "0" keeps stol from throwing on an empty file: "0" + "5120\n" parses as
        // 5120.
        if (maxResidentKiB)
        {
            *maxResidentKiB = std::stol("0" + test::readFile(root.file("memory.txt")));
            fs::remove(root.file("memory.txt"));
        }
        return child.exitStatus();
    }

    /// Makes the game folder's place a folder "drop" of root's that the
    /// writer may write but not list, mode 0333; the command of a write there.
    std::vector<std::string> unlistedPlace()
    {
        // The game folder now lies in root/drop, so turnFile() and leftovers are looked for there
        // too.
        const std::string parent = root.file("drop");
        game = parent + "/game";
        fs::create_directory(parent);
        // program() hands every entry under root to the unprivileged user, so the parent is given
        // to root only after it has run.
        const std::vector<std::string> command = program();
        EXPECT_EQ(0, ::chown(parent.c_str(), 0, 0));
        // 0333 is write and search without read for everyone: the writer can make and open names
        // in the parent but never list it.
        fs::permissions(parent, fs::perms(0333));
        return command;
    }

    /// Runs `command` to its end: its status, and its standard error in `error`.
    int run(const std::vector<std::string>& command, std::string& error)
    {
        // Only standard error is captured; a command that writes to standard output leaves it to
        // the test's own.
        test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
        EXPECT_TRUE(child.wait(60));
        error = test::readFile(root.file("stderr.txt"));
        fs::remove(root.file("stderr.txt"));
        return child.exitStatus();
    }

    /// Runs `command`, a write of the game folder, until it holds its turn
    /// and began its new folder, and holds it there: three more writes of
    /// the folder each say they wait and begin nothing, while a write of
    /// each of `others`, game folders in the same parent, ends without
    /// waiting. Let go, every write ends written, without a warning or a
    /// folder kept.
    void expectWritesTakeTurns(const std::vector<std::string>& command,
                               const std::vector<std::string>& others)
    {
        // The folder that holds the game folder, where both the turn file and each write's new
        // folder appear.
        const std::string parent = fs::path(game).parent_path().string();
        // A write's new folder is named .<game>.write_game-<pid>-…, so begun() tells which write
        // made it by the process id between dashes.
        const std::string name = "." + fs::path(game).filename().string() + ".write_game-";
        auto begun = [&](pid_t writer)
        { return !entriesWith(parent, name + std::to_string(writer) + "-").empty(); };
        auto errorOf = [&](size_t i)
        { return test::readFile(root.file("stderr" + std::to_string(i) + ".txt")); };
        std::vector<std::unique_ptr<test::ChildProcess>> writes;
        // The first write may end before it is seen at its new folder: then once more.
        for (int attempt = 0; attempt < 10 && writes.empty(); ++attempt)
        {
            auto first = std::make_unique<test::ChildProcess>(command, std::map<std::string, std::string>{},
                                                              root.getPath(), root.file("stderr0.txt"));
            // Waits until either the first write has a new folder or it has ended.
            ASSERT_TRUE(test::waitFor(60, [&] { return begun(first->processId()) || first->wait(0); }));
            if (first->wait(0))
            {
                // An early end must still be a success; the loop then tries again with a new first
                // write.
                ASSERT_EQ(0, first->exitStatus()) << errorOf(0);
                continue;
            }
            // SIGSTOP freezes the first write while it holds the turn, so the others must wait as
            // long as the test likes.
            first->signal(SIGSTOP);
            writes.push_back(std::move(first));
        }
        // Ten attempts that all ended too soon fail the test here rather than in the checks that
        // follow.
        ASSERT_EQ(1u, writes.size()) << "the first write was never seen at its new folder";
        // Three more writes of the same game folder start while the first is stopped.
        for (size_t i = 1; i < 4; ++i)
            writes.push_back(std::make_unique<test::ChildProcess>(
                command, std::map<std::string, std::string>{}, root.getPath(),
                root.file("stderr" + std::to_string(i) + ".txt")));
        // The exact line each waiting write must print, and print only once.
        const std::string waits = "write_game: " + game + ": waiting for another write beside it to end\n";
        for (size_t i = 1; i < writes.size(); ++i)
        {
            SCOPED_TRACE(i);
            test::ChildProcess& write = *writes[i];
            // Each waiting write must print exactly the waiting line and still be running.
            EXPECT_TRUE(test::waitFor(60, [&] { return errorOf(i) == waits || write.wait(0); }));
            EXPECT_EQ(waits, errorOf(i));
            EXPECT_TRUE(write.isRunning());
        }
        // A write of another folder in the same parent replaces only the last argument, the game
        // folder, and must end at once without printing anything: turns are taken per game folder,
        // not per parent.
        for (const std::string& folder : others)
        {
            // A copy of the command, so the command used by the waiting writes is unchanged.
            std::vector<std::string> other = command;
            other.back() = folder;
            test::ChildProcess write(other, {}, root.getPath(), root.file("stderr-other.txt"));
            EXPECT_TRUE(write.wait(60));
            EXPECT_EQ(0, write.exitStatus());
            EXPECT_EQ("", test::readFile(root.file("stderr-other.txt")));
        }
        // None of the waiting writes has begun a new folder of its own.
        for (size_t i = 1; i < writes.size(); ++i)
            EXPECT_FALSE(begun(writes[i]->processId())) << i;
        // SIGCONT lets the first write finish; the others then write in turn.
        writes[0]->signal(SIGCONT);
        for (size_t i = 0; i < writes.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_TRUE(writes[i]->wait(120));
            const std::string error = errorOf(i);
            EXPECT_EQ(0, writes[i]->exitStatus()) << error;
            // The first write printed nothing; each of the others printed only its waiting line.
            EXPECT_EQ(i == 0 ? "" : waits, error);
            fs::remove(root.file("stderr" + std::to_string(i) + ".txt"));
        }
        // Nothing named ".write_game-" is left in the parent, the turn file included.
        EXPECT_EQ(std::vector<std::string>(), entriesWith(parent, ".write_game-"));
        EXPECT_TRUE(test::exists(game + "/config.lua"));
    }

    /// A source of `size` bytes that reads as zeros but for a byte at each
    /// of `marks`, and takes no room on the disk.
    void putSparse(const std::string& name, off_t size, const std::vector<off_t>& marks)
    {
        // The folders above the file are made first, so a name may hold folders not yet among the
        // sources.
        const std::string path = source + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        // Truncated on open, so a file left by an earlier case is replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_LE(0, fd);
        // ftruncate extends the empty file with a hole, so the file takes its size without taking
        // room on the disk.
        EXPECT_EQ(0, ::ftruncate(fd, size));
        // pwrite puts one marker byte at each offset, leaving the rest of the file reading as
        // zeros.
        for (off_t mark : marks)
            EXPECT_EQ(1, ::pwrite(fd, "\x5A", 1, mark));
        ::close(fd);
    }

    test::TempFolder root;
    std::string source;
    std::string game;
    std::string effects;
};

TEST_F(GameFolderWriterTest, EveryKindOfSourceIsWrittenAsTheGameReadsIt)
{
    // The first write into a game folder that does not exist yet, with no game.keys among the
    // sources.
    write();
    const std::vector<uint8_t> scriptKey = FolderKeys::bytes(key("scriptDataKey"));
    // scriptDataKey must give 32 bytes, from its 64 hex digits; saveDataKey is checked only as a
    // 64-character string.
    ASSERT_EQ(32u, scriptKey.size());
    ASSERT_EQ(64u, key("saveDataKey").size());

    const std::map<std::string, std::string> files = snapshot();
    // In std::map order, since fileNames() walks a snapshot: .write_game sorts first, the sources'
    // .notes and game.txt are absent, images/sheet.dat is made from sheet.frames, and the effect
    // files land in shaders/gl.
    EXPECT_EQ((std::vector<std::string>{".write_game", "config.lua", "images/sheet.dat", "images/sheet.png",
                                        "levels/one.lua", "scripts/gamelogic.lua", "scripts/starLimits.lua",
                                        "shaders/gl/sprite.fx", "shaders/gl/sprite.vs", "sounds/beep.wav"}),
              fileNames());
    EXPECT_EQ(test::readFile(source + "/images/sheet.png"), files.at("images/sheet.png"));
    EXPECT_EQ(test::readFile(source + "/sounds/beep.wav"), files.at("sounds/beep.wav"));
    EXPECT_EQ(test::readFile(effects + "/sprite.vs"), files.at("shaders/gl/sprite.vs"));

    // Scripts and levels through the game's own reading steps.
    lua::LuaState state;
    auto cipher = [&](const std::string& name)
    {
        const std::string bytes = files.at(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    // Scripts are not copied as text: the written script differs from its source, and only reading
    // it back with the key gives answer = 42.
    EXPECT_NE(test::readFile(source + "/scripts/gamelogic.lua"), files.at("scripts/gamelogic.lua"));
    lua::LuaTable logic(&state);
    LuaFileReader::load(scriptKey, cipher("scripts/gamelogic.lua"), logic, "gamelogic.lua");
    EXPECT_EQ(42.0f, logic.getNumber("answer"));
    lua::LuaTable level = LuaFileReader::readLevel(&state, scriptKey, cipher("levels/one.lua"), "one.lua");
    EXPECT_TRUE(level.isTable("objects"));

    // The sprite container through the game's own reader.
    const std::string savedBundle = io::getBundlePath();
    // The bundle path is process-wide, so it is set to the game folder only for the sheet's
    // construction and restored right after.
    io::setBundlePath(game);
    lang::Ptr<test::FakeContext> context(new test::FakeContext);
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet("images/sheet.dat", context.get()));
    io::setBundlePath(savedBundle);
    // The fake context logs each image asked for; the sheet must ask for exactly images/sheet.png.
    EXPECT_EQ(std::vector<std::string>{"context.createImage(images/sheet.png)"},
              context->log.callsStartingWith("context.createImage"));
    ASSERT_EQ(2u, sheet->getSprites().size());
    const game::Sprite* rock = sheet->getSprite("ROCK");
    ASSERT_NE(nullptr, rock);
    EXPECT_EQ(16, rock->getX());
    EXPECT_EQ(0, rock->getY());
    EXPECT_EQ(48, rock->getWidth());
    EXPECT_EQ(32, rock->getHeight());
    // ROCK's negative pivot survives writing and reading the .dat.
    EXPECT_EQ(-2, rock->getPivotX());
    EXPECT_EQ(40, rock->getPivotY());
    ASSERT_NE(nullptr, sheet->getSprite("SHIP"));
    EXPECT_EQ(8, sheet->getSprite("SHIP")->getPivotX());
}

TEST_F(GameFolderWriterTest, TheKeysAreKeptWithTheSourcesAndServeEveryFolderWrittenFromThem)
{
    // The first write makes the keys and keeps them in game.keys among the sources.
    write();
    const std::string scriptKey = key("scriptDataKey");
    const std::string saveKey = key("saveDataKey");
    // The two keys are made apart from each other.
    EXPECT_NE(scriptKey, saveKey);
    // The first write keeps them beside game.txt, saying why, and not in the game folder.
    const std::string keyText = test::readFile(keyFile());
    EXPECT_EQ(0u, keyText.find("# ")) << keyText;
    EXPECT_NE(std::string::npos, keyText.find("cannot read its players' saves")) << keyText;
    // The keys kept in the sources are those the written config.lua holds.
    EXPECT_EQ(scriptKey, keptKey("scriptDataKey"));
    EXPECT_EQ(saveKey, keptKey("saveDataKey"));
    EXPECT_FALSE(test::exists(game + "/game.keys"));

    // A changed script is written again with the same script key, and the next check reads back
    // 43.
    put("scripts/gamelogic.lua", "answer = 43\n");
    write();
    EXPECT_EQ(scriptKey, key("scriptDataKey"));
    EXPECT_EQ(saveKey, key("saveDataKey"));
    lua::LuaState state;
    lua::LuaTable logic(&state);
    const std::string bytes = test::readFile(game + "/scripts/gamelogic.lua");
    LuaFileReader::load(FolderKeys::bytes(scriptKey), std::vector<uint8_t>(bytes.begin(), bytes.end()), logic,
                        "x");
    EXPECT_EQ(43.0f, logic.getNumber("answer"));

    // The build folder removed, or another folder: the same keys.
    fs::remove_all(game);
    write();
    EXPECT_EQ(scriptKey, key("scriptDataKey"));
    // Another game folder written from the same sources takes the same keys from game.keys.
    game = root.file("other");
    write();
    EXPECT_EQ(scriptKey, key("scriptDataKey"));
    EXPECT_EQ(saveKey, key("saveDataKey"));
    // game.keys is never rewritten once made, so its text is the same after three more writes.
    EXPECT_EQ(keyText, test::readFile(keyFile()));
    EXPECT_EQ(std::vector<std::string>(), leftovers());
}

TEST_F(GameFolderWriterTest, ADamagedKeyFileIsAnErrorAndNeverGivesNewKeys)
{
    write();
    const std::map<std::string, std::string> before = snapshot();
    // Messages name the source folder in canonical form, so the expected prefix is built the same
    // way.
    const std::string src = fs::weakly_canonical(source).string();
    const std::string good = test::readFile(keyFile());
    const std::string scriptKey = keptKey("scriptDataKey");
    const std::string saveKey = keptKey("saveDataKey");
    const std::string script = "scriptDataKey = " + scriptKey + "\n";
    const std::string save = "saveDataKey = " + saveKey + "\n";
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    // Only a prefix of each message is compared, so text after the reason may follow. In "key cut
    // short", save.substr(0, 40) keeps "saveDataKey = " (14 characters) and 26 digits; "a stray
    // digit" gives 65.
    const Case cases[] = {
        {"save key missing", "# keys\n" + script, src + "/game.keys: entry 'saveDataKey' is missing; "},
        {"emptied", "", src + "/game.keys: entry 'scriptDataKey' is missing; "},
        {"key cut short", script + save.substr(0, 40) + "\n",
         src + "/game.keys:2: 'saveDataKey' is not 64 hexadecimal digits"},
        {"key with a stray digit", script + "saveDataKey = " + saveKey + "0\n",
         src + "/game.keys:2: 'saveDataKey' is not 64 hexadecimal digits"},
        {"unknown entry", script + save + "spare = 1\n", src + "/game.keys:3: unknown entry 'spare'"},
        {"key twice", script + save + script,
         src + "/game.keys:3: 'scriptDataKey' is set again (first on line 1)"},
        {"no equals sign", script + saveKey + "\n", src + "/game.keys:2: a key is 'key = value'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put("game.keys", c.text);
        const std::string fault = faultOfWrite();
        // A prefix comparison, with the whole message streamed on failure.
        EXPECT_EQ(c.message, fault.substr(0, c.message.size())) << fault;
        // Neither the game folder nor the damaged key file is changed by the refused write.
        EXPECT_EQ(before, snapshot());
        EXPECT_EQ(c.text, test::readFile(keyFile()));
        // Nor for a new folder.
        game = root.file("new");
        EXPECT_NE("", faultOfWrite());
        EXPECT_FALSE(test::exists(game));
        game = root.file("game");
    }

    fs::remove(keyFile());
    // A folder in the key file's place gets a message of its own.
    fs::create_directory(keyFile());
    EXPECT_EQ(src + "/game.keys: not a file; the game's data keys are kept in it", faultOfWrite());
    EXPECT_EQ(before, snapshot());
    fs::remove(keyFile());

    // Saved by an editor with a byte-order mark and line ends of its own.
    put("game.keys", "\xEF\xBB\xBF# keys\r\n" + script.substr(0, script.size() - 1) + "\r\n" + save);
    // A byte-order mark, a CRLF line end and a plain LF line end in the same key file are all
    // read, and the keys come out as before.
    EXPECT_EQ("", faultOfWrite());
    EXPECT_EQ(scriptKey, key("scriptDataKey"));
    EXPECT_EQ(saveKey, key("saveDataKey"));
}

TEST_F(GameFolderWriterTest, AFolderWrittenBeforeTheKeyFileGivesItsKeysToTheSources)
{
    const std::string head = std::string(UNRECORDED_HEAD) + "\n";
    // a is 64 lowercase a's; b is 32 B's then 32 7's, so the expectations below show that the keys
    // are taken as written, capitals included.
    const std::string a(64, 'a');
    const std::string b = std::string(32, 'B') + std::string(32, '7');
    struct Case
    {
        const char* name;
        std::string config;
    };
    // Each config is run as Lua: double quotes and semicolons, long brackets and indentation, or
    // concatenation give the same keys. In "built", half is a.substr(32), 32 a's, and half .. half
    // gives the 64.
    const Case cases[] = {
        {"as it was written",
         head + "name = 'Little Game'\nscriptDataKey = '" + a + "'\nsaveDataKey = '" + b + "'\n"},
        {"one line", head + "name = \"X\"; scriptDataKey = \"" + a + "\"; saveDataKey = \"" + b + "\"\n"},
        {"indented, long brackets",
         head + "  scriptDataKey=[[" + a + "]]\n\tsaveDataKey = [==[" + b + "]==]\n"},
        {"built", head + "local half = '" + a.substr(32) +
                      "'\nscriptDataKey = half .. half\nsaveDataKey = '" + b + "'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        game = root.file(std::string("earlier-") + c.name);
        test::writeFile(game + "/config.lua", c.config);
        // An older file at a place the write fills; the write must still succeed.
        test::writeFile(game + "/levels/one.lua", "old cipher");
        // Without game.keys, the keys come from the earlier config.lua and are then kept in the
        // sources, where keptKey finds them.
        fs::remove(keyFile());
        EXPECT_EQ("", faultOfWrite());
        EXPECT_EQ(a, key("scriptDataKey"));
        EXPECT_EQ(b, key("saveDataKey"));
        EXPECT_EQ(a, keptKey("scriptDataKey"));
        EXPECT_EQ(b, keptKey("saveDataKey"));
        EXPECT_TRUE(test::exists(game + "/.write_game"));
    }
}

TEST_F(GameFolderWriterTest, AnEarlierConfigWhoseKeysCannotBeReadIsAnError)
{
    const std::string head = std::string(UNRECORDED_HEAD) + "\n";
    const std::string a(64, 'a');
    // Built before the folder exists: weakly_canonical resolves only the part of the path that
    // exists.
    const std::string config = fs::weakly_canonical(game).string() + "/config.lua";
    struct Case
    {
        const char* name;
        std::string config;
        std::string message;
    };
    // "a library" fails with "attempt to index global", so the string library is not there when
    // config.lua is run. In "memory", one byte doubled 40 times would be 2^40 bytes. In the last
    // case, 16 bytes doubled 16 times is 1 MiB, so a million concatenations would copy about 10^12
    // bytes.
    const Case cases[] = {
        {"keys lost", head + "name = 'Little Game'\n",
         config + ": 'scriptDataKey' is not set to 64 hexadecimal digits; the folder's saves need its keys"},
        {"one key lost", head + "scriptDataKey = '" + a + "'\n",
         config + ": 'saveDataKey' is not set to 64 hexadecimal digits"},
        {"short key", head + "scriptDataKey = '" + a + "'\nsaveDataKey = 'abc'\n",
         config + ": 'saveDataKey' is not set to 64 hexadecimal digits"},
        {"a number", head + "scriptDataKey = '" + a + "'\nsaveDataKey = 12\n",
         config + ": 'saveDataKey' is not set to 64 hexadecimal digits"},
        {"a library", head + "scriptDataKey = string.rep('a', 64)\n",
         config + ": does not run, so its data keys cannot be read: " + config +
             ":2: attempt to index global"},
        {"syntax", head + "scriptDataKey = = 1\n",
         config + ": does not run, so its data keys cannot be read: " + config + ":2: unexpected symbol"},
        {"endless", head + "while true do end\n",
         config + ": does not run, so its data keys cannot be read: " + config +
             ":2: runs longer than a config.lua does"},
        {"memory", head + "local s = 'x' for i = 1, 40 do s = s .. s end\n",
         config + ": does not run, so its data keys cannot be read: not enough memory"},
        // A megabyte copied by each of few instructions: bounded by the
        // bytes allocated, not by the time it takes.
        {"long work in few instructions",
         head + "local s = 'xxxxxxxxxxxxxxxx' for i = 1, 16 do s = s .. s end local t for i = 1, 1e6 do "
                "t = s .. i end\n",
         config + ": does not run, so its data keys cannot be read: runs longer than a config.lua does"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        test::writeFile(game + "/config.lua", c.config);
        const std::map<std::string, std::string> before = snapshot();
        const auto start = std::chrono::steady_clock::now();
        const std::string fault = faultOfWrite();
        // Each case must end within 20 seconds, which shows that the endless and the long-working
        // configs are cut short.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(c.message, fault.substr(0, c.message.size())) << fault;
        EXPECT_EQ(before, snapshot());
        // No key file is made from a config that cannot be read.
        EXPECT_FALSE(test::exists(keyFile()));
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
}

TEST_F(GameFolderWriterTest, OnlyAnEarlierConfigThatIsARegularFileOfBoundedSizeIsRead)
{
    write();
    // Without the key file, the next write reads the keys of the earlier config.lua, which each
    // case replaces.
    fs::remove(keyFile());
    const std::string config = fs::weakly_canonical(game).string() + "/config.lua";
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    // A link to /dev/zero would never end if read, and a pipe would block; both get the same "not
    // a regular file" message. One byte past MAX_CONFIG_BYTES is refused by its size.
    const Case cases[] = {
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", config); },
         config + ": not a regular file, as a config.lua of write_game's is"},
        {"a pipe", [&] { ASSERT_EQ(0, ::mkfifo(config.c_str(), 0600)); },
         config + ": not a regular file, as a config.lua of write_game's is"},
        {"past the bound",
         [&] { test::writeFile(config, std::string(FolderKeys::MAX_CONFIG_BYTES + 1, '\n')); },
         config + ": larger than a config.lua of write_game's is (" +
             std::to_string(FolderKeys::MAX_CONFIG_BYTES) + " bytes)"},
        // Lua does not check such chunks: this one asks for a string of
        // nearly 2^64 bytes.
        {"a made-up precompiled chunk",
         [&]
         {
             test::writeFile(config, std::string("\x1bLuaQ\0\x01\x04\x08\x04\x04\0\x7f", 13) +
                                         std::string(47, '\xff') + "\xfb");
         },
         config + ": a precompiled chunk, which no config.lua of write_game's is; its data keys are not read "
                  "from it"},
        {"a precompiled chunk that sets keys",
         [&]
         {
             const std::string text = "scriptDataKey = '" + std::string(64, 'a') + "'\nsaveDataKey = '" +
                                      std::string(64, 'b') + "'\n";
             lua::LuaState state;
             lua_State* L = state.getLuaState();
             // Text that sets valid keys is compiled and dumped as bytecode, so this chunk is
             // refused for being precompiled, not for its content.
             ASSERT_EQ(0, luaL_loadbuffer(L, text.data(), text.size(), "config"));
             std::string chunk;
             lua_dump(
                 L,
                 [](lua_State*, const void* p, size_t size, void* out)
                 {
                     static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
                     // Returning 0 tells lua_dump that the block was taken and to go on.
                     return 0;
                 },
                 &chunk);
             // Pops the compiled function that luaL_loadbuffer pushed.
             lua_pop(L, 1);
             test::writeFile(config, chunk);
         },
         config + ": a precompiled chunk, which no config.lua of write_game's is; its data keys are not read "
                  "from it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(config);
        c.make();
        // The folder as it was; its files are not read here, the pipe would block.
        const std::string record = test::readFile(game + "/.write_game");
        EXPECT_EQ(c.message, faultOfWrite());
        // The record is unchanged; .write_game is read here instead of config.lua, which may be
        // the pipe.
        EXPECT_EQ(record, test::readFile(game + "/.write_game"));
        EXPECT_TRUE(test::exists(config));
        EXPECT_FALSE(test::exists(keyFile()));
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
}

TEST_F(GameFolderWriterTest, AFaultNamesTheFileAndLeavesTheOldFolderAsItWas)
{
    write();
    const std::map<std::string, std::string> before = snapshot();
    const std::string src = fs::weakly_canonical(source).string();
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        std::string message;
    };
    // Each case spoils one thing in the sources or effects. Only a prefix is compared, so the PNG
    // case may carry the decoder's own reason after it. "two sources of one file" collides with
    // the images/sheet.dat that sheet.frames makes, and a shaderPath of .write_game would put a
    // folder where the record goes.
    const Case cases[] = {
        {"settings line", [&] { put("game.txt", std::string(SETTINGS) + "widht = 3\n"); },
         src + "/game.txt:6: unknown entry 'widht'"},
        {"frame line", [&] { put("images/sheet.frames", std::string(FRAMES) + "SHIP 0 0 1 1 0 0\n"); },
         src + "/images/sheet.frames:4: frame 'SHIP' is named twice"},
        {"frame outside the image", [&] { put("images/sheet.frames", "BIG 0 0 65 1 0 0\n"); },
         src + "/images/sheet.frames:1: frame 'BIG' reaches past the image of 64x32 pixels"},
        {"script syntax", [&] { put("scripts/new.lua", "x = 1\ny = = 2\n"); },
         src + "/scripts/new.lua:2: unexpected symbol near '='"},
        {"precompiled script", [&] { put("levels/two.lua", "\x1bLuaQ"); },
         src + "/levels/two.lua: a precompiled chunk; the game loads Lua source text only"},
        {"frames without image", [&] { put("images/more.frames", "A 0 0 1 1 0 0\n"); },
         src + "/images/more.frames: its image " + src + "/images/more.png is missing"},
        {"image that is no PNG", [&] { put("images/sheet.png", "GIF89a"); },
         src + "/images/sheet.png: not a readable PNG image: "},
        {"config among the sources", [&] { put("config.lua", "name = 'x'\n"); },
         src + "/config.lua: config.lua is written from game.txt; put the settings there"},
        {"two sources of one file", [&] { put("images/sheet.dat", "old"); },
         src + "/images/sheet.frames: images/sheet.dat is written from another source as well"},
        {"no effects", [&] { fs::remove_all(effects); }, effects + ": not a folder of effect files"},
        {"no settings", [&] { fs::remove(source + "/game.txt"); },
         src + "/game.txt: missing; the settings of the game (name, publisher, product, ...)"},
        {"shaders outside the game folder",
         [&] { put("game.txt", std::string(SETTINGS) + "shaderPath = " + root.file("outside") + "\n"); },
         src + "/game.txt:6: '" + root.file("outside") +
             "' starts with '/'; name a folder inside the game folder"},
        {"shaders in place of the record",
         [&] { put("game.txt", std::string(SETTINGS) + "shaderPath = .write_game\n"); },
         effects + "/sprite.fx: .write_game/gl/sprite.fx would take the place of write_game's record"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sources and effects are copied aside and put back after each case, so every spoil starts
        // from the fixture's folders.
        test::TempFolder keep;
        fs::copy(source, keep.file("src"), fs::copy_options::recursive);
        fs::copy(effects, keep.file("fx"), fs::copy_options::recursive);
        c.spoil();
        const std::string fault = faultOfWrite();
        EXPECT_EQ(c.message, fault.substr(0, c.message.size())) << fault;
        EXPECT_EQ(before, snapshot());
        // The refused shaderPath outside the game folder must not have made that folder.
        EXPECT_FALSE(test::exists(root.file("outside")));
        EXPECT_EQ(std::vector<std::string>(), leftovers());
        fs::remove_all(source);
        fs::remove_all(effects);
        fs::copy(keep.file("src"), source, fs::copy_options::recursive);
        fs::copy(keep.file("fx"), effects, fs::copy_options::recursive);
    }
    // With everything put back, the write goes through, so each spoil was the only fault of its
    // case.
    EXPECT_EQ("", faultOfWrite());
}

TEST_F(GameFolderWriterTest, OnlyANewOrEmptyFolderOrOneThatWriteGameWroteIsWrittenOver)
{
    // The message follows the game folder's path, which the loop puts in front.
    const std::string refused =
        ": holds files but no .write_game of write_game's; give a new or empty folder, or "
        "one that write_game wrote";
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> files;
        std::string message;
    };
    // A folder holding files of others but no .write_game is refused, even when it has a
    // config.lua.
    const Case cases[] = {
        {"notes", {{"notes.txt", "mine"}}, refused},
        {"another project",
         {{"config.lua", "return { debug = true }\n"}, {"main.lua", "print(1)\n"}, {"assets/a.png", "png"}},
         refused},
        {"a config.lua nearly as write_game wrote it",
         {{"config.lua", std::string(UNRECORDED_HEAD) + " \n"}},
         refused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        game = root.file(std::string("folder-") + c.name);
        for (const auto& file : c.files)
            test::writeFile(game + "/" + file.first, file.second);
        const std::map<std::string, std::string> before = snapshot();
        EXPECT_EQ(game + c.message, faultOfWrite());
        EXPECT_EQ(before, snapshot());
        EXPECT_FALSE(test::exists(keyFile()));
    }

    game = root.file("file");
    test::writeFile(game, "a file");
    EXPECT_EQ(game + ": not a folder; give a new or empty folder, or one that write_game wrote",
              faultOfWrite());
    EXPECT_EQ("a file", test::readFile(game));

    // A game folder inside the sources.
    game = source + "/build";
    EXPECT_EQ(game + ": the game folder and the source folder " + source + " must not hold each other",
              faultOfWrite());
    // root holds the sources, so the game folder would hold them.
    game = root.getPath();
    EXPECT_NE(std::string::npos, faultOfWrite().find("must not hold each other"));

    game = root.file("empty");
    fs::create_directories(game);
    EXPECT_EQ("", faultOfWrite());
    // An empty folder is taken and gets its record.
    EXPECT_TRUE(test::exists(game + "/.write_game"));
    // Written, it is written over again.
    EXPECT_EQ("", faultOfWrite());
    // The second write into the folder written by the first leaves no leftovers.
    EXPECT_EQ(std::vector<std::string>(), leftovers());
}

/// A writer that lets the test change the game folder after it was looked
/// through, as a running game or the user may while it is written.
class ChangingWriter : public GameFolderWriter
{
public:
    // Picks which hook runs the test's change: right after the game folder was looked through, or
    // just before the new folder is put in place.
    enum When
    {
        BEFORE_PUT_IN_PLACE,
        AFTER_LOOKING_THROUGH,
    };

    // BEFORE_PUT_IN_PLACE is the default, the moment most tests change the folder at.
    ChangingWriter(const std::string& source, const std::string& game, const std::string& effects,
                   std::function<void()> change, When when = BEFORE_PUT_IN_PLACE)
        : GameFolderWriter(source, game, effects), change(std::move(change)), when(when)
    {
    }

protected:
    // Called by the writer once it has looked through the game folder; runs the change only when
    // that moment was chosen.
    void afterLookingThrough() override
    {
        if (when == AFTER_LOOKING_THROUGH)
            change();
    }
    // Called just before the new folder takes the game folder's place; the change then lands in
    // the folder about to be swapped out.
    void beforePutInPlace() override
    {
        if (when == BEFORE_PUT_IN_PLACE)
            change();
    }

private:
    std::function<void()> change;
    When when;
};

TEST_F(GameFolderWriterTest, WhatChangesWhileTheFolderIsWrittenIsKeptWithTheEarlierFolder)
{
    write();
    test::writeFile(game + "/capture.png", "first");
    struct Case
    {
        const char* name;
        std::function<void()> change;
        /// The earlier folder stays beside the new one.
        bool kept;
        /// The file and its bytes in the earlier folder, when kept.
        const char* file;
        const char* bytes;
        /// The capture in the new folder: one written again in place is
        /// the file that came along.
        const char* capture;
    };
    // Written again, capture.png is still the file that came along with the write, so nothing is
    // lost and no earlier folder is kept. Renamed over, it is another file, so the earlier folder
    // holding the replacement is kept and the new folder has the capture that came along, "first".
    const Case cases[] = {
        {"nothing changes", [] {}, false, "", "", "first"},
        {"a new capture", [&] { test::writeFile(game + "/capture2.png", "second"); }, true, "capture2.png",
         "second", "first"},
        // The same file came along: nothing is lost with the earlier folder.
        {"a capture written again", [&] { test::writeFile(game + "/capture.png", "first, then more"); },
         false, "", "", "first, then more"},
        {"a capture replaced",
         [&]
         {
             test::writeFile(game + "/capture.new", "replaced");
             fs::rename(game + "/capture.new", game + "/capture.png");
         },
         true, "capture.png", "replaced", "first"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::CapturingLogListener log;
        ChangingWriter(source, game, effects, c.change).write();
        std::vector<std::string> earlier;
        // Kept earlier folders are found beside the game folder by the ".game." prefix of their
        // names.
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(game).parent_path()))
            if (e.path().filename().string().rfind(".game.", 0) == 0)
                earlier.push_back(e.path().string());
        ASSERT_EQ(earlier.size(), c.kept ? 1u : 0u);
        // The new folder is whole, with what came along from before.
        EXPECT_EQ(test::readFile(game + "/capture.png"), c.capture);
        EXPECT_TRUE(test::exists(game + "/config.lua"));
        // A kept earlier folder brings exactly one warning, which names its path.
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        if (!c.kept)
        {
            EXPECT_TRUE(warnings.empty());
            // capture.png is reset to "first" so the next case starts from the same folder.
            test::writeFile(game + "/capture.png", "first");
            continue;
        }
        EXPECT_EQ(test::readFile(earlier[0] + "/" + c.file), c.bytes);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(earlier[0]), std::string::npos) << warnings[0];
        fs::remove_all(earlier[0]);
        if (test::exists(game + "/capture2.png"))
            fs::remove(game + "/capture2.png");
        test::writeFile(game + "/capture.png", "first");
    }
}

TEST_F(GameFolderWriterTest, WhatTheSourcesNoLongerMakeLeavesTheFolder)
{
    write();
    fs::remove(source + "/levels/one.lua");
    fs::remove(source + "/images/sheet.frames");
    fs::remove_all(source + "/sounds");
    put("levels/two.lua", "filename = 'two.lua'\nobjects = {}\n");
    // shaderPath = effects moves the effect files from shaders/gl to effects/gl.
    put("game.txt", std::string(SETTINGS) + "shaderPath = effects\n");
    // A folder of others' inside sounds, so sounds/ must stay though beep.wav goes with its
    // source.
    fs::create_directories(game + "/sounds/mine");
    write();
    EXPECT_EQ((std::vector<std::string>{".write_game", "config.lua", "effects/gl/sprite.fx",
                                        "effects/gl/sprite.vs", "images/sheet.png", "levels/two.lua",
                                        "scripts/gamelogic.lua", "scripts/starLimits.lua"}),
              fileNames());
    // Its folders go with their files; a folder of others' stays, and so its parent.
    const std::map<std::string, std::string> entries = snapshot();
    // shaders/ went with its files.
    EXPECT_EQ(0u, entries.count("shaders/"));
    EXPECT_EQ(1u, entries.count("sounds/mine/"));
    EXPECT_EQ(std::vector<std::string>(), leftovers());
}

TEST_F(GameFolderWriterTest, FilesThatOthersPutThereComeAlongUnlessTheWritePutsItsOwnThere)
{
    const std::string src = source;
    struct Case
    {
        const char* name;
        std::function<void()> change;
        /// The refusal names this file; none when the write goes through.
        std::string refusedFile;
        /// Whether write_game wrote the file refused, which changed since.
        bool changed;
    };
    // refusedFile empty means the write must go through; changed picks which of the two refusal
    // messages is expected. An edited file whose source was removed is kept as a file of others';
    // a file where the write puts a folder is refused as one not written by write_game.
    const Case cases[] = {
        {"files, a folder and a link of others'",
         [&]
         {
             test::writeFile(game + "/capture.png", "picture");
             test::writeFile(game + "/notes/todo.txt", "more levels");
             fs::create_directories(game + "/saves/empty");
             fs::create_symlink("notes/todo.txt", game + "/todo");
         },
         "", false},
        {"a changed file whose source went",
         [&]
         {
             test::writeFile(game + "/sounds/beep.wav", "edited");
             fs::remove_all(src + "/sounds");
         },
         "", false},
        {"a changed script", [&] { test::writeFile(game + "/scripts/gamelogic.lua", "answer = 1\n"); },
         "scripts/gamelogic.lua", true},
        {"a changed config.lua",
         [&]
         { test::writeFile(game + "/config.lua", test::readFile(game + "/config.lua") + "debug = true\n"); },
         "config.lua", true},
        {"a folder in the way of an effect file",
         [&]
         {
             put("levels/one.lua", "filename = 'one.lua'\nobjects = {1}\n");
             fs::remove(game + "/shaders/gl/sprite.vs");
             test::writeFile(game + "/shaders/gl/sprite.vs/mine.txt", "mine");
         },
         "shaders/gl/sprite.vs", true},
        {"a file in the way of a folder",
         [&]
         {
             fs::remove_all(game + "/levels");
             test::writeFile(game + "/levels", "mine");
         },
         "levels", false},
        {"a link in place of a written file",
         [&]
         {
             fs::remove(game + "/images/sheet.png");
             fs::create_symlink(src + "/images/sheet.png", game + "/images/sheet.png");
         },
         "images/sheet.png", true},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempFolder keep;
        fs::copy(source, keep.file("src"), fs::copy_options::recursive);
        // A new, numbered game folder for each case, so no case sees another's changes.
        game = root.file("game" + std::to_string(++number));
        write();
        c.change();
        const std::map<std::string, std::string> before = snapshot();
        const std::string fault = faultOfWrite();
        std::map<std::string, std::string> after = snapshot();
        if (c.refusedFile.empty())
        {
            EXPECT_EQ("", fault);
            // Everything of others' came along as it was.
            for (const auto& entry : before)
                if (entry.first != ".write_game" && !test::exists(src + "/" + entry.first))
                {
                    // Entries whose source still exists belong to the write and may change; every
                    // other entry, except the record, must be there with the same content.
                    ASSERT_EQ(1u, after.count(entry.first)) << entry.first;
                    EXPECT_EQ(entry.second, after.at(entry.first)) << entry.first;
                }
            // A second write leaves everything as the first did.
            EXPECT_EQ("", faultOfWrite());
            EXPECT_EQ(after, snapshot());
        }
        else
        {
            // A file the record lists gets the "changed since" message, while one it does not list
            // gets the "not written by write_game" message.
            EXPECT_EQ(game + ": " + c.refusedFile +
                          (c.changed
                               ? " changed since write_game wrote it; move it away or remove it, and the "
                                 "write writes it again"
                               : " was not written by write_game or changed since; move it into the "
                                 "sources or away"),
                      fault);
            // A refused write changes nothing.
            EXPECT_EQ(before, after);
        }
        EXPECT_EQ(std::vector<std::string>(), leftovers());
        fs::remove_all(source);
        fs::copy(keep.file("src"), source, fs::copy_options::recursive);
    }
}

TEST_F(GameFolderWriterTest, EveryRefusalNamesWhatIsAtFaultAndWhatToDoWhichThenLetsTheWriteGoThrough)
{
    write();
    const std::string src = fs::weakly_canonical(source).string();
    const std::string written = game;
    const std::string readOnly = root.file("ro");
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        /// The error line, without "write_game: " and the line break.
        std::string said;
        /// Does what the refusal says.
        std::function<void()> mend;
    };
    // Each case spoils one thing, expects exit 1 with exactly one line on standard error and
    // nothing changed, then does what the line says and expects a silent write. A folder of mode
    // 0644 can be listed but not entered, and a tab in a name is shown as \t.
    const Case cases[] = {
        {"a folder of the sources that cannot be read",
         [&] { fs::permissions(source + "/sounds", fs::perms::none); },
         src +
             "/sounds: cannot be looked through (Permission denied); give write_game read permission there, "
             "or move it out of the sources",
         [&] { fs::permissions(source + "/sounds", fs::perms(0755)); }},
        {"a folder of others' in the game folder that cannot be read",
         [&]
         {
             fs::create_directories(game + "/saves/slot1");
             fs::permissions(game + "/saves", fs::perms::none);
         },
         fs::weakly_canonical(game).string() +
             "/saves: cannot be looked through (Permission denied); give write_game read permission there, "
             "or move it out of the game folder",
         [&] { fs::permissions(game + "/saves", fs::perms(0755)); }},
        {"a game folder whose parent cannot be written",
         [&]
         {
             fs::create_directory(readOnly);
             fs::permissions(readOnly, fs::perms(0555));
             game = readOnly + "/game";
         },
         fs::weakly_canonical(readOnly).string() +
             ": write_game needs write permission in this folder, where it writes the new game folder "
             "beside " +
             readOnly + "/game (Permission denied)",
         [&] { fs::permissions(readOnly, fs::perms(0755)); }},
        {"a game folder whose missing parent cannot be made",
         [&]
         {
             // readOnly exists from the case before and is set back to 0555; the missing new/
             // below it cannot be made, so readOnly is the folder named.
             fs::permissions(readOnly, fs::perms(0555));
             game = readOnly + "/new/game";
         },
         fs::weakly_canonical(readOnly).string() +
             ": write_game needs write permission in this folder, where it writes the new game folder "
             "beside " +
             readOnly + "/new/game (Permission denied)",
         [&] { fs::permissions(readOnly, fs::perms(0755)); }},
        {"a written file changed since",
         [&] { test::writeFile(game + "/scripts/gamelogic.lua", "answer = 1\n"); },
         game +
             ": scripts/gamelogic.lua changed since write_game wrote it; move it away or remove it, and the "
             "write writes it again",
         [&] { fs::remove(game + "/scripts/gamelogic.lua"); }},
        {"a file of others' where a source goes",
         [&]
         {
             test::writeFile(game + "/sounds/new.wav", "mine");
             put("sounds/new.wav", "RIFF");
         },
         game + ": sounds/new.wav was not written by write_game or changed since; move it into the sources "
                "or away",
         [&] { fs::remove(game + "/sounds/new.wav"); }},
        {"a pipe among the sources", [&] { ASSERT_EQ(0, ::mkfifo((source + "/sounds/pipe").c_str(), 0600)); },
         src + "/sounds/pipe: neither a file nor a folder (a pipe, socket or device); move it out of the "
               "sources",
         [&] { fs::remove(source + "/sounds/pipe"); }},
        {"a link to nothing among the sources",
         [&] { fs::create_symlink("missing.wav", source + "/sounds/gone.wav"); },
         src + "/sounds/gone.wav: a link to nothing (missing.wav); make it lead to a file, or remove it",
         [&] { fs::remove(source + "/sounds/gone.wav"); }},
        {"a settings folder that the game folder will not hold",
         [&] { put("game.txt", std::string(SETTINGS) + "scriptPath = nosuch\n"); },
         src +
             "/game.txt:6: scriptPath names the folder 'nosuch', which the game folder will not hold: no "
             "source is written into it, and the game would fail at start; name a folder of the sources, or "
             "leave the entry out",
         [&] { put("game.txt", SETTINGS); }},
        {"a folder of others' in the game folder that can be read but not entered",
         [&]
         {
             fs::create_directories(game + "/saves/a");
             // 0644 on a folder: readable, so it can be listed, but not searchable, so it cannot
             // be entered.
             fs::permissions(game + "/saves", fs::perms(0644));
         },
         fs::weakly_canonical(game).string() +
             "/saves: cannot be entered (Permission denied); give write_game search (enter) permission "
             "there, or move it out of the game folder",
         [&] { fs::permissions(game + "/saves", fs::perms(0755)); }},
        {"a folder of the sources that can be read but not entered",
         [&] { fs::permissions(source + "/levels", fs::perms(0644)); },
         src + "/levels: cannot be entered (Permission denied); give write_game search (enter) permission "
               "there, or move it out of the sources",
         [&] { fs::permissions(source + "/levels", fs::perms(0755)); }},
        {"a folder of effect files that cannot be read", [&] { fs::permissions(effects, fs::perms::none); },
         effects + ": cannot be looked through (Permission denied); give write_game read permission there, "
                   "or name another folder of effect files with --effects",
         [&] { fs::permissions(effects, fs::perms(0755)); }},
        {"a link to nothing among the effect files",
         [&] { fs::create_symlink("missing.fx", effects + "/gone.fx"); },
         effects + "/gone.fx: a link to nothing (missing.fx); make it lead to a file, or remove it",
         [&] { fs::remove(effects + "/gone.fx"); }},
        {"a folder of sources that is missing", [&] { fs::rename(source, source + ".away"); },
         source + ": missing; name the folder of the game's sources",
         [&] { fs::rename(source + ".away", source); }},
        {"an unknown entry in the settings",
         [&] { put("game.txt", std::string(SETTINGS) + "colour = red\n"); },
         src + "/game.txt:6: unknown entry 'colour'; the entries are name, publisher, product, renderer, "
               "width, height, framerate, orientation, showCursor, singleton, icon, datapath, scriptPath, "
               "commonScriptPath, levelPath, imagePath, fontPath, audioPath, localizationPath, shaderPath, "
               "deviceModel, isLiteVersion, isHDVersion, isBetaVersion",
         [&] { put("game.txt", SETTINGS); }},
        {"a tab in a name among the sources", [&] { put("sounds/a\tb.wav", "RIFF"); },
         src + "/sounds/a\\tb.wav: a control byte in the name; rename it without line breaks, tabs or other "
               "bytes below 0x20, or move it out of the sources",
         [&] { fs::remove(source + "/sounds/a\tb.wav"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases that move the game folder elsewhere start again from the folder written first.
        game = written;
        c.spoil();
        const std::map<std::string, std::string> before = snapshot();
        std::string out;
        std::string error;
        // A refused write exits with 1.
        EXPECT_EQ(1, runProgram(out, error));
        EXPECT_EQ("write_game: " + c.said + "\n", error);
        EXPECT_EQ("", out);
        EXPECT_EQ(before, snapshot());
        EXPECT_EQ(std::vector<std::string>(), leftovers());
        c.mend();
        // Mended, the same command succeeds without a word.
        EXPECT_EQ(0, runProgram(out, error)) << error;
        EXPECT_EQ("", error);
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
}

TEST_F(GameFolderWriterTest, AFolderEntryOfTheSettingsNamesAFolderThatTheGameFolderHolds)
{
    const std::string settings = fs::weakly_canonical(source).string() + "/game.txt";
    write();
    // Music kept out of the sources: a file of others' that comes along.
    test::writeFile(game + "/music/theme.ogg", "a tune of others'");
    struct Case
    {
        const char* entries;
        /// The start of the fault after "<settings>:"; "" when the write goes through.
        std::string fault;
        /// The warnings of a write that goes through, each from "<line>: <entry> names the folder '...'".
        std::vector<std::string> warned;
    };
    // A missing folder the game loads at start is a fault: scriptPath, commonScriptPath and
    // datapath, and shaderPath when the renderers include gl. With renderer = gl1 alone the
    // missing effects folder is only a warning. scriptPath and shaderPath are named inside
    // datapath (images/scripts). Empty values, ".", trailing and doubled slashes and "./" all
    // resolve, and a folder that only holds files of others' counts as held.
    const Case cases[] = {
        // What the game loads at start: its scripts, and the effect files of a renderer that needs them.
        {"scriptPath = nosuch\n",
         "6: scriptPath names the folder 'nosuch', which the game folder will not hold: no source is written "
         "into it, and the game would fail at start; name a folder of the sources, or leave the entry out",
         {}},
        {"imagePath = images\nscriptPath = script\n",
         "7: scriptPath names the folder 'script', which the game folder will not hold",
         {}},
        {"commonScriptPath = common\n", "6: commonScriptPath names the folder 'common'", {}},
        {"datapath = nosuch\n", "6: datapath names the folder 'nosuch'", {}},
        {"datapath = images\nscriptPath = scripts\n", "7: scriptPath names the folder 'images/scripts'", {}},
        {"audioPath = tunes\nscriptPath = nosuch\n", "7: scriptPath names the folder 'nosuch'", {}},
        {"datapath = images\nshaderPath = effects\n", "7: shaderPath names the folder 'images/effects'", {}},
        {"renderer = gl1, gl\ndatapath = images\nshaderPath = effects\n",
         "8: shaderPath names the folder 'images/effects'",
         {}},
        // What the game starts without.
        {"renderer = gl1\ndatapath = images\nshaderPath = effects\n",
         "",
         {"8: shaderPath names the folder 'images/effects'"}},
        {"levelPath = sounds/beep.wav\n", "", {"6: levelPath names the folder 'sounds/beep.wav'"}},
        {"localizationPath = text\naudioPath = tunes\nfontPath = fonts\nimagePath = pictures\nlevelPath = "
         "maps\n",
         "",
         {"6: localizationPath names the folder 'text'", "7: audioPath names the folder 'tunes'",
          "8: fontPath names the folder 'fonts'", "9: imagePath names the folder 'pictures'",
          "10: levelPath names the folder 'maps'"}},
        {"fontPath =\nlevelPath = .\n", "", {}},
        {"imagePath = images/\naudioPath = ./sounds\nscriptPath = scripts//\n", "", {}},
        {"shaderPath = effects\n", "", {}},
        {"datapath = images\nimagePath =\n", "", {}},
        // Files of others' that come along hold their folders.
        {"audioPath = music\n", "", {}},
        {"datapath = music\nimagePath = .\n", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entries);
        put("game.txt", std::string(SETTINGS) + c.entries);
        test::CapturingLogListener log;
        const std::string fault = faultOfWrite();
        std::vector<std::string> warned;
        // Each expected warning is the settings path, the line and entry, then the fixed tail.
        for (const std::string& line : c.warned)
            warned.push_back(
                settings + ":" + line +
                ", which the game folder will not hold: no source is written into it, and the "
                "game finds nothing there; name a folder of the sources, or leave the entry out\n");
        std::vector<std::string> warnings;
        // Not the records of the exception that refuses the write.
        for (const test::CapturedRecord& record : log.take())
            if (record.level == lang::log::WARNING && record.channel != "Throwable")
                warnings.push_back(record.message);
        EXPECT_EQ(warned, warnings);
        if (c.fault.empty())
        {
            EXPECT_EQ("", fault);
            EXPECT_EQ("a tune of others'", test::readFile(game + "/music/theme.ogg"));
        }
        else
        {
            // A prefix comparison, so the rest of the long fault text is not repeated in the
            // cases.
            EXPECT_EQ(settings + ":" + c.fault, fault.substr(0, settings.size() + 1 + c.fault.size()))
                << fault;
        }
    }
}

TEST_F(GameFolderWriterTest, AFolderWrittenWithoutARecordKeepsItsOtherFilesAndTakesTheNewOnes)
{
    write();
    writtenBeforeTheRecord();
    fs::remove(keyFile());
    // What the game's headless run saves there, and an old file at a place of the new write.
    test::writeFile(game + "/capture.png", "picture");
    test::writeFile(game + "/saves/slot1.lua", "slot");
    // An older file at a place the write fills is replaced by the source's bytes, while the other
    // files the write does not make stay.
    test::writeFile(game + "/sounds/beep.wav", "an earlier sound");
    EXPECT_EQ("", faultOfWrite());
    EXPECT_EQ("picture", test::readFile(game + "/capture.png"));
    EXPECT_EQ("slot", test::readFile(game + "/saves/slot1.lua"));
    EXPECT_EQ(test::readFile(source + "/sounds/beep.wav"), test::readFile(game + "/sounds/beep.wav"));
    EXPECT_TRUE(test::exists(game + "/.write_game"));
    // The keys of the earlier config.lua are now kept in a new game.keys.
    EXPECT_TRUE(test::exists(keyFile()));
    EXPECT_EQ(std::vector<std::string>(), leftovers());

    // Only files of its own are replaced: a folder where the write puts a file is not.
    writtenBeforeTheRecord();
    fs::remove(game + "/levels/one.lua");
    // A folder where levels/one.lua goes is never replaced, even in a folder without a record.
    test::writeFile(game + "/levels/one.lua/mine.txt", "mine");
    const std::map<std::string, std::string> before = snapshot();
    EXPECT_EQ(game +
                  ": levels/one.lua was not written by write_game or changed since; move it into the sources "
                  "or away",
              faultOfWrite());
    EXPECT_EQ(before, snapshot());
}

TEST_F(GameFolderWriterTest, AWriteThatFailsWhileWritingLeavesTheOldFolderAndTheSourcesAsTheyWere)
{
    write();
    const std::map<std::string, std::string> before = snapshot();
    const std::string keys = test::readFile(keyFile());
    // 256 KiB, twice the limit set below.
    put("sounds/long.wav", std::string(256 << 10, 'x'));

    // Files past 128 KiB cannot be written: the long sound fails midway.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit limit = saved;
    // With RLIMIT_FSIZE at 128 KiB, writing past it fails, so the long sound fails midway.
    limit.rlim_cur = 128 << 10;
    // SIGXFSZ, which by default would end the test program at the limit, is ignored so that the
    // write sees a failed write instead.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    const std::string fault = faultOfWrite();
    // Without game.keys, a first write into a new folder must also fail and keep no key file.
    fs::remove(keyFile());
    const std::string newGame = game = root.file("new");
    const std::string newFault = faultOfWrite();
    // The limit and the signal handler are restored before the checks below.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    EXPECT_NE(std::string::npos, fault.find("long.wav: cannot be written")) << fault;
    game = root.file("game");
    EXPECT_EQ(before, snapshot());
    // A first write that fails keeps no keys: none of the game's are in use.
    EXPECT_NE("", newFault);
    EXPECT_FALSE(test::exists(newGame));
    EXPECT_FALSE(test::exists(keyFile()));
    EXPECT_EQ(std::vector<std::string>(), leftovers());
    // With the keys put back and the limit lifted, the write goes through.
    put("game.keys", keys);
    EXPECT_EQ("", faultOfWrite());
}

TEST_F(GameFolderWriterTest, TheProgramPrintsItsUsageOrTheFaultAndExitsNonZero)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    // Wrong use exits 2, a refused write 1, and a write 0; only a prefix of standard error is
    // compared, so the usage lines after the first may follow. --version is not an option.
    const Case cases[] = {
        {"no arguments", {}, 2, "usage: write_game [--effects <folder>] <source folder> <game folder>\n"},
        {"one folder",
         {source},
         2,
         "write_game: the game folder to write is missing after the sources\nusage: write_game"},
        {"three folders",
         {source, game, game},
         2,
         "write_game: one folder too many: '" + game +
             "'; give the sources, then the game folder\n"
             "usage: write_game"},
        {"unknown option",
         {"--fast", source, game},
         2,
         "write_game: unknown option '--fast'\nusage: write_game"},
        {"unknown option after the folders",
         {source, game, "--bogus"},
         2,
         "write_game: unknown option '--bogus'\nusage: write_game"},
        {"--version", {"--version"}, 2, "write_game: unknown option '--version'\nusage: write_game"},
        {"effects without folder",
         {source, game, "--effects"},
         2,
         "write_game: --effects needs the folder of effect files after it\nusage: write_game"},
        {"a fault",
         {"--effects", root.file("none"), source, game},
         1,
         "write_game: " + root.file("none") + ": not a folder of effect files\n"},
        {"a write", {"--effects", effects, source, game}, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {WRITE_GAME};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess program(arguments, {}, root.getPath(), root.file("stderr.txt"));
        ASSERT_TRUE(program.wait(60));
        EXPECT_EQ(c.status, program.exitStatus());
        const std::string output = test::readFile(root.file("stderr.txt"));
        EXPECT_EQ(c.output, output.substr(0, c.output.size())) << output;
        // A write that succeeds prints nothing on standard error.
        if (c.output.empty())
        {
            EXPECT_EQ("", output);
        }
    }
    // The last case wrote the folder.
    EXPECT_TRUE(test::exists(game + "/config.lua"));
}

TEST_F(GameFolderWriterTest, TheProgramNamesTheSaveFolderThatNewKeysRead)
{
    std::string out;
    std::string error;
    ASSERT_EQ(0, runProgram(out, error)) << error;
    EXPECT_EQ("", error);
    // One line, naming the key file and <publisher>/<product>.
    EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
    EXPECT_NE(std::string::npos, out.find(keyFile())) << out;
    EXPECT_NE(std::string::npos, out.find(" Me/Little ")) << out;

    // Keys that the sources hold are no news.
    ASSERT_EQ(0, runProgram(out, error)) << error;
    EXPECT_EQ("", out);
}

TEST_F(GameFolderWriterTest, TheProgramNamesTheEarlierFolderWhoseKeysSourcesWithoutAKeyFileTake)
{
    // Sources of another game wrote the folder first.
    const std::string other = root.file("other/src");
    test::writeFile(other + "/game.txt",
                    "name = Other Game\npublisher = They\nproduct = Other\nwidth = 320\nheight = 200\n");
    // Another game's sources write the folder first, so the keys the fixture's sources take are
    // that game's.
    GameFolderWriter(other, game, effects).write();
    const std::string scriptKey = key("scriptDataKey");
    const std::string saveKey = key("saveDataKey");
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"written with a record", [] {}},
        {"written before the record", [&] { writtenBeforeTheRecord(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without game.keys, the sources take the keys of the folder's config.lua, and the program
        // says so on standard output.
        fs::remove(keyFile());
        c.make();
        std::string out;
        std::string error;
        ASSERT_EQ(0, runProgram(out, error)) << error;
        EXPECT_EQ("", error);
        // The line names where the keys came from and where they went, with the advice that goes
        // with them.
        EXPECT_EQ(
            "write_game: data keys taken from " + game + "/config.lua, written before, into " + source +
                "/game.keys; they read the saves of the game written there, so when other sources wrote "
                "it, remove the key file and write into another folder\n",
            out);
        EXPECT_EQ(scriptKey, key("scriptDataKey"));
        EXPECT_EQ(saveKey, key("saveDataKey"));
        EXPECT_EQ(scriptKey, keptKey("scriptDataKey"));
        EXPECT_EQ(saveKey, keptKey("saveDataKey"));

        // Keys that the sources hold are no news.
        ASSERT_EQ(0, runProgram(out, error)) << error;
        EXPECT_EQ("", out);
    }
}

TEST_F(GameFolderWriterTest, TheProgramShowsEveryWarning)
{
    write();
    // An earlier folder as a past write keeps it; the next write names it as a warning on standard
    // error.
    const std::string kept = root.file(".game.write_game-earlier-0123456789ab");
    test::writeFile(kept + "/capture.png", "a capture of the earlier folder");
    std::string out;
    std::string error;
    ASSERT_EQ(0, runProgram(out, error)) << error;
    // The warning lists what only the earlier folder holds, here capture.png, and the folder
    // itself is left untouched.
    EXPECT_EQ("write_game: warning: " + kept + ": the earlier folder of " + game +
                  ", kept as it changed while a write went on, holds what the game folder does not "
                  "(capture.png); take what you need from it and remove it\n",
              error);
    EXPECT_EQ("a capture of the earlier folder", test::readFile(kept + "/capture.png"));
}

TEST_F(GameFolderWriterTest, AFileThatAppearsInAnEmptyFolderWhileItIsWrittenIsKept)
{
    fs::create_directories(game);
    test::CapturingLogListener log;
    // The file appears after the empty folder was looked through, so the folder holding it is kept
    // beside the new one with a warning naming it.
    ChangingWriter(
        source, game, effects, [&] { test::writeFile(game + "/important.txt", "x"); },
        ChangingWriter::AFTER_LOOKING_THROUGH)
        .write();
    EXPECT_TRUE(test::exists(game + "/config.lua"));
    std::vector<std::string> kept;
    for (const fs::directory_entry& e : fs::directory_iterator(root.getPath()))
        if (e.path().filename().string().rfind(".game.write_game-", 0) == 0)
            kept.push_back(e.path().string());
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("x", test::readFile(kept[0] + "/important.txt"));
    const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
    ASSERT_EQ(1u, warnings.size()) << testing::PrintToString(warnings);
    EXPECT_NE(std::string::npos, warnings[0].find(kept[0])) << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find("(important.txt)")) << warnings[0];
}

TEST_F(GameFolderWriterTest, TheWarningOfAFolderThatChangedNamesWhatChanged)
{
    write();
    test::writeFile(game + "/capture.png", "first");
    struct Case
    {
        const char* name;
        std::function<void()> change;
        /// What the warning names; null when the earlier folder goes unnamed.
        const char* named;
    };
    // A file written again or gone brings no warning, since the new folder holds what matters. The
    // files of a new folder are named by the folder, once. Of seven new files, five are named and
    // the rest counted.
    const Case cases[] = {
        {"a capture written again, which came along as itself",
         [&] { test::writeFile(game + "/capture.png", "first, then more"); }, nullptr},
        {"a capture gone, which the new folder holds", [&] { fs::remove(game + "/capture.png"); }, nullptr},
        {"a capture replaced",
         [&]
         {
             test::writeFile(game + "/capture.new", "replaced");
             fs::rename(game + "/capture.new", game + "/capture.png");
         },
         "(capture.png)"},
        {"a new folder of captures, named once",
         [&]
         {
             test::writeFile(game + "/shots/1.png", "1");
             test::writeFile(game + "/shots/2.png", "2");
         },
         "(shots)"},
        {"seven captures, five named",
         [&]
         {
             for (char c = '1'; c <= '7'; ++c)
                 test::writeFile(game + "/shot" + c + ".png", std::string(1, c));
         },
         "(shot1.png, shot2.png, shot3.png, shot4.png, shot5.png and 2 more)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::CapturingLogListener log;
        ChangingWriter(source, game, effects, c.change).write();
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        if (!c.named)
        {
            EXPECT_EQ(std::vector<std::string>(), warnings);
            EXPECT_EQ(std::vector<std::string>(), leftovers());
        }
        else
        {
            ASSERT_EQ(1u, warnings.size());
            EXPECT_NE(std::string::npos, warnings[0].find(c.named)) << warnings[0];
        }
        for (const std::string& left : leftovers())
            fs::remove_all(left);
        test::writeFile(game + "/capture.png", "first");
    }
}

/// A writer that ends, as if killed, once the new folder is in place; the
/// test may change the earlier folder just before.
class EndingWriter : public GameFolderWriter
{
public:
    // Thrown by afterPutInPlace to leave write() the moment the new folder is in place, as a kill
    // there would.
    struct Ended
    {
    };

    EndingWriter(const std::string& source, const std::string& game, const std::string& effects,
                 std::function<void()> change)
        : GameFolderWriter(source, game, effects), change(std::move(change))
    {
    }

protected:
    // Runs the test's change just before the swap, so it lands in the folder being swapped out.
    void beforePutInPlace() override { change(); }
    // The exception type is the test's own, so it passes through the writer's handling of
    // lang::Exception.
    void afterPutInPlace() override { throw Ended(); }

private:
    std::function<void()> change;
};

/// That a write left one earlier folder, `left`, kept and named with its
/// `file` (holding `bytes`) by its one warning; removes it.
void expectOneEarlierFolderNaming(const std::vector<std::string>& left,
                                  const std::vector<std::string>& warnings, const std::string& file,
                                  const std::string& bytes)
{
    ASSERT_EQ(1u, left.size());
    // A kept earlier folder has "-earlier-" in its name.
    EXPECT_NE(std::string::npos, left[0].find("/.game.write_game-earlier-")) << left[0];
    EXPECT_EQ(bytes, test::readFile(left[0] + "/" + file));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find(left[0])) << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find("(" + file + ")")) << warnings[0];
    fs::remove_all(left[0]);
}

TEST_F(GameFolderWriterTest, AFolderThatAnEndedWriteSwappedOutGoesOnlyWhenNothingInItWouldBeLost)
{
    write();
    test::writeFile(game + "/notes/todo.txt", "more levels");
    fs::create_symlink("notes/todo.txt", game + "/todo");
    // A process that has ended.
    test::ChildProcess ended({"/bin/true"}, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(ended.wait(60));
    const std::string dead = std::to_string(ended.processId());
    const std::string self = std::to_string(getpid());
    // Leaves what a write killed right after the swap leaves: a folder
    // beside the game's, of an ended writer.
    auto killedAfterSwap = [&](std::function<void()> change)
    {
        // Ended escapes write() and leaves the swapped-out folder under a name that holds this
        // process's id.
        EXPECT_THROW(EndingWriter(source, game, effects, change).write(), EndingWriter::Ended);
        const std::vector<std::string> left = leftovers();
        ASSERT_EQ(1u, left.size());
        std::string name = fs::path(left[0]).filename().string();
        ASSERT_NE(std::string::npos, name.find("-" + self + "-")) << name;
        // The id in the name is replaced with that of the ended process, so the next write treats
        // the folder as left by a write that has ended, not one still running.
        name.replace(name.find("-" + self + "-") + 1, self.size(), dead);
        fs::rename(left[0], root.file(name));
    };
    struct Case
    {
        const char* name;
        std::function<void()> leave;
        /// What the next write keeps and names, or "" when it removes all.
        const char* kept;
    };
    // Only a folder holding a file the game folder lacks is kept and named. A full copy of the
    // game folder under a "swap-" name loses nothing and goes, and so does a folder of the ended
    // writer that was never swapped in.
    const Case cases[] = {
        {"a capture saved just before the swap",
         [&] { killedAfterSwap([&] { test::writeFile(game + "/capture.png", "saved at the swap"); }); },
         "capture.png"},
        {"nothing changed", [&] { killedAfterSwap([] {}); }, ""},
        {"the whole new folder, not yet swapped in",
         [&]
         {
             fs::copy(game, root.file(".game.write_game-swap-" + dead + "-0123456789ab"),
                      fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         },
         ""},
        {"a folder never swapped",
         [&]
         { test::writeFile(root.file(".game.write_game-" + dead + "-0123456789ab/capture.png"), "half"); },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.leave();
        // A fatal failure inside the lambda returns only from the lambda, so it is checked here.
        if (HasFatalFailure())
            return;
        test::CapturingLogListener log;
        write();
        EXPECT_EQ("more levels", test::readFile(game + "/notes/todo.txt"));
        EXPECT_TRUE(test::exists(game + "/config.lua"));
        const std::vector<std::string> left = leftovers();
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        // An empty kept means everything left must go without a warning.
        if (*c.kept == '\0')
        {
            EXPECT_EQ(std::vector<std::string>(), left);
            EXPECT_EQ(std::vector<std::string>(), warnings);
            continue;
        }
        expectOneEarlierFolderNaming(left, warnings, c.kept, "saved at the swap");
    }
}

TEST_F(GameFolderWriterTest, AStoppedWriteLeavesNothingAndAKilledOneNothingAfterTheNextWrite)
{
    // Long enough to write that the signal comes while it is.
    std::string big(16 << 20, '\0');
    // 16 MiB with a byte set every 4096, so the write takes long enough for a signal to land while
    // it copies.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i >> 12);
    put("sounds/long.wav", big);
    write();
    const std::map<std::string, std::string> before = snapshot();
    // Changing the source makes the next write copy the large file again.
    put("sounds/long.wav", big + "more");
    // Any leftover of the game folder other than the turn file means a write has begun its new
    // folder.
    auto staging = [&]
    {
        for (const std::string& left : leftovers())
            if (left.find("/.game.write_game-") != std::string::npos && left != turnFile())
                return true;
        return false;
    };
    for (int signal : {SIGINT, SIGTERM, SIGKILL})
    {
        SCOPED_TRACE(signal);
        bool stopped = false;
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt)
        {
            test::ChildProcess child(program(), {}, root.getPath(), root.file("stderr.txt"));
            // Waits until staging begins or the child has already ended.
            if (!test::waitFor(60, [&] { return staging() || !child.isRunning() || child.wait(0); }))
                FAIL() << "no write began";
            child.signal(signal);
            ASSERT_TRUE(child.wait(60));
            // Ended before the signal came: once more.
            stopped = child.exitStatus() == -signal;
            // A signalled child reports minus the signal number; anything else means the write
            // finished before the signal and must have succeeded.
            if (!stopped)
            {
                ASSERT_EQ(0, child.exitStatus()) << test::readFile(root.file("stderr.txt"));
                continue;
            }
            EXPECT_EQ(before, snapshot());
            // SIGKILL leaves the staging folder behind for the next write to remove; SIGINT and
            // SIGTERM are caught, and the write removes it and says "interrupted".
            if (signal == SIGKILL)
            {
                ASSERT_TRUE(staging());
                put("game.txt", SETTINGS);
                write();
            }
            else
                EXPECT_NE(std::string::npos, test::readFile(root.file("stderr.txt")).find("interrupted"));
            EXPECT_EQ(std::vector<std::string>(), leftovers());
        }
        EXPECT_TRUE(stopped);
    }
}

TEST_F(GameFolderWriterTest, ASignalOnceTheNewFolderIsInPlaceEndsTheWriteAsDoneAndSaysSo)
{
    write();
    const std::string recordPath = game + "/" + FolderRecord::FILE_NAME;
    const std::string written = test::readFile(recordPath);
    const std::map<std::string, std::string> after = snapshot();
    bool inPlace = false;
    // Files of the earlier write that the sources no longer make: they go
    // once the new folder is in place, and going take long enough for the
    // signal to come meanwhile.
    for (int files = 2000, attempt = 0; attempt < 5 && !inPlace; files *= 2, ++attempt)
    {
        SCOPED_TRACE(files);
        // Records files that the sources no longer make, each also written to the game folder; the
        // write removes them once the new folder is in place. Their number doubles each attempt
        // from 2000, so removing them takes long enough for the signal to land.
        FolderRecord record = FolderRecord::parse(written, recordPath);
        for (int i = 0; i < files; ++i)
        {
            const std::string name = "old/" + std::to_string(i);
            record.add(name, name);
            test::writeFile(game + "/" + name, name);
        }
        test::writeFile(recordPath, record.text());
        test::ChildProcess child(program(), {}, root.getPath(), root.file("stderr.txt"));
        // The old files going shows that the new folder is in place.
        ASSERT_TRUE(test::waitFor(60, [&] { return !test::exists(game + "/old") || child.wait(0); }));
        child.signal(SIGINT);
        ASSERT_TRUE(child.wait(60));
        const std::string error = test::readFile(root.file("stderr.txt"));
        // A signal once the new folder is in place still ends with status 0.
        ASSERT_EQ(0, child.exitStatus()) << error;
        // Ended before the signal came: more files.
        inPlace = !error.empty();
        // Standard error is empty only when the write ended before the signal came.
        if (inPlace)
        {
            EXPECT_EQ(
                "write_game: interrupted once the new folder was being put in place; it is in place at " +
                    game + " and the write is done\n",
                error);
        }
        EXPECT_EQ(after, snapshot());
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
    EXPECT_TRUE(inPlace);
}

TEST_F(GameFolderWriterTest, TheProgramSaysWhetherAFolderHoldsOtherKeysThanTheSources)
{
    write();
    const std::string script = keptKey("scriptDataKey");
    const std::string save = keptKey("saveDataKey");
    std::string upper = save;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    const std::string other = FolderKeys::newKey();
    struct Case
    {
        const char* name;
        std::string keys;
        int status;
        std::string error;
    };
    // Exit 1 when the kept keys equal the folder's, 0 when either differs, 2 when the key file
    // cannot be read. Line ends, blanks, trailing comments and capitals do not make keys differ.
    const Case cases[] = {
        {"as written", test::readFile(keyFile()), 1, ""},
        {"line ends CRLF", "# kept\r\nscriptDataKey = " + script + "\r\nsaveDataKey = " + save + "\r\n", 1,
         ""},
        {"no blanks, trailing comments, other case",
         "scriptDataKey=" + script + "# the scripts\n\tsaveDataKey=" + upper + "  # the saves", 1, ""},
        {"another script key", "scriptDataKey = " + other + "\nsaveDataKey = " + save + "\n", 0, ""},
        {"another save key, CRLF", "scriptDataKey=" + script + "\r\nsaveDataKey=" + other + "\r\n", 0, ""},
        {"a damaged key file", "scriptDataKey = " + script + "\n", 2,
         "write_game: " + keyFile() + ": entry 'saveDataKey' is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put("game.keys", c.keys);
        const std::map<std::string, std::string> before = snapshot();
        // --keys-differ only compares: nothing on standard output and no change to the game
        // folder.
        test::ChildProcess child({WRITE_GAME, "--keys-differ", source, game}, {}, root.getPath(),
                                 root.file("stderr.txt"), root.file("stdout.txt"));
        ASSERT_TRUE(child.wait(60));
        EXPECT_EQ(c.status, child.exitStatus());
        const std::string error = test::readFile(root.file("stderr.txt"));
        EXPECT_EQ(c.error, error.substr(0, c.error.size())) << error;
        EXPECT_EQ(c.error.empty(), error.empty()) << error;
        EXPECT_EQ("", test::readFile(root.file("stdout.txt")));
        EXPECT_EQ(before, snapshot());
        // The write judges them alike.
        EXPECT_EQ(c.status == 1, faultOfWrite().empty()) << faultOfWrite();
    }

    // Nothing to compare, or nothing to compare with.
    put("game.keys", "scriptDataKey = " + other + "\nsaveDataKey = " + other + "\n");
    const std::string none = root.file("none");
    const std::string broken = root.file("broken");
    test::writeFile(broken + "/config.lua", "scriptDataKey = ");
    struct Folders
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    // With no game folder or no key file there is nothing to compare, which exits 1 as for equal
    // keys; the effects folder serves as sources without a key file.
    const Folders folders[] = {
        {"no game folder", {"--keys-differ", source, none}, 1, ""},
        {"no key file", {"--keys-differ", effects, game}, 1, ""},
        {"a config.lua that does not run",
         {"--keys-differ", source, broken},
         2,
         "write_game: " + broken + "/config.lua: does not run"},
        {"no source folder",
         {"--keys-differ", none, game},
         2,
         "write_game: " + none + ": missing; name the folder of the game's sources\n"},
        {"one folder", {"--keys-differ", source}, 2, "usage: write_game"},
        {"three folders", {"--keys-differ", source, game, game}, 2, "usage: write_game"},
        {"after another option",
         {"--effects", effects, "--keys-differ", source, game},
         2,
         "write_game: --keys-differ comes first, with no other option\nusage: write_game"},
    };
    for (const Folders& c : folders)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {WRITE_GAME};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess child(arguments, {}, root.getPath(), root.file("stderr.txt"));
        ASSERT_TRUE(child.wait(60));
        EXPECT_EQ(c.status, child.exitStatus());
        const std::string error = test::readFile(root.file("stderr.txt"));
        EXPECT_EQ(c.error, error.substr(0, c.error.size())) << error;
        EXPECT_EQ(c.error.empty(), error.empty()) << error;
    }
}

TEST_F(GameFolderWriterTest, ALargeSourceIsCopiedWithTheMemoryOfASmallOne)
{
    std::string out;
    std::string error;
    long small = 0;
    ASSERT_EQ(0, runProgram(out, error, &small)) << error;
    ASSERT_LT(0, small);
    const off_t size = off_t(64) << 20;
    const std::vector<off_t> marks = {0, size / 2 + 3, size - 1};
    putSparse("sounds/long.ogg", size, marks);
    long large = 0;
    // size >> 10 is 65536 KiB; the peak must grow by less than an eighth of that, 8192 KiB.
    ASSERT_EQ(0, runProgram(out, error, &large)) << error;
    // Held whole, it would take its size at least.
    EXPECT_LT(large - small, static_cast<long>(size >> 10) / 8) << small << " KiB without it, " << large;

    const std::string copy = game + "/sounds/long.ogg";
    ASSERT_EQ(static_cast<uintmax_t>(size), fs::file_size(copy));
    const int fd = ::open(copy.c_str(), O_RDONLY);
    ASSERT_LE(0, fd);
    for (off_t mark : marks)
    {
        char byte[2] = {};
        // Two bytes are read at each mark, from one byte earlier for the last, so a marker off by
        // one byte would show.
        EXPECT_EQ(2, ::pread(fd, byte, 2, mark == size - 1 ? mark - 1 : mark)) << mark;
        EXPECT_EQ(std::string(mark == size - 1 ? "\0\x5A" : "\x5A\0", 2), std::string(byte, 2)) << mark;
    }
    ::close(fd);
    // The record line of the file ends with its size and path: " 67108864 sounds/long.ogg" for 64
    // MiB.
    EXPECT_NE(std::string::npos,
              test::readFile(game + "/.write_game").find(" " + std::to_string(size) + " sounds/long.ogg\n"));
}

/// Stops the write that `child` runs as Ctrl-C does: it ends at once, as
/// interrupted, and says so in `stderrPath`.
void expectStopsAtOnce(test::ChildProcess& child, const std::string& stderrPath)
{
    // What the write does after the signal is its processor time then, which
    // a busy machine does not stretch as it stretches the time on the clock.
    auto processorSeconds = [](const std::string& statText)
    {
        // The name in parentheses may hold spaces, so fields are read after the last ')': the
        // first is field 3, the state, and fields 14 and 15 are user and system time in clock
        // ticks.
        std::istringstream fields(statText.substr(statText.rfind(')') + 2));
        std::string field;
        unsigned long long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stoull(field);
        // Ticks divided by _SC_CLK_TCK give seconds.
        return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    // The child's processor time up to the signal, read while it still runs.
    const double before =
        processorSeconds(test::readFile("/proc/" + std::to_string(child.processId()) + "/stat"));
    // RUSAGE_CHILDREN counts only children that have been waited for, so its growth across the
    // wait is this child's whole time.
    rusage reaped{};
    ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &reaped));
    const double reapedBefore = static_cast<double>(reaped.ru_utime.tv_sec + reaped.ru_stime.tv_sec) +
                                static_cast<double>(reaped.ru_utime.tv_usec + reaped.ru_stime.tv_usec) / 1e6;
    const auto signalled = std::chrono::steady_clock::now();
    child.signal(SIGINT);
    ASSERT_TRUE(child.wait(60));
    // A stop that sleeps instead (a blocked wait, a hung sync) spends no
    // processor time: the clock bounds it too, far above a busy machine's delay.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count(), 10.0);
    ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &reaped));
    const double reapedAfter = static_cast<double>(reaped.ru_utime.tv_sec + reaped.ru_stime.tv_sec) +
                               static_cast<double>(reaped.ru_utime.tv_usec + reaped.ru_stime.tv_usec) / 1e6;
    // That whole time less what it spent before the signal is what stopping took; it must stay
    // under a second.
    EXPECT_LT(reapedAfter - reapedBefore - before, 1.0);
    EXPECT_EQ(-SIGINT, child.exitStatus());
    EXPECT_NE(std::string::npos, test::readFile(stderrPath).find("interrupted"));
}

TEST_F(GameFolderWriterTest, AStopEndsTheWriteWithinASecondWhileALargeFileIsCopiedOrHashed)
{
    write();
    // 1 GiB; made sparse, so it takes no room on the disk.
    const off_t size = off_t(1) << 30;
    // The game folder's files, the large one by its size alone.
    auto listing = [&]
    {
        // Files of 1 MiB or more are listed by size alone, so the large file is never read into
        // the test.
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(game))
            files[e.path().lexically_relative(game).generic_string()] =
                !e.is_regular_file()                   ? "<folder>"
                : e.file_size() < (uintmax_t(1) << 20) ? test::readFile(e.path().string())
                                                       : std::to_string(e.file_size());
        return files;
    };
    struct Case
    {
        const char* name;
        std::function<void()> make;
        /// The large file's place in the new folder, where its copy shows.
        const char* copy;
    };
    const Case cases[] = {
        {"a source copied", [&] { putSparse("sounds/long.ogg", size, {}); }, "sounds/long.ogg"},
        {"an earlier file hashed, to tell whether write_game wrote it",
         [&]
         {
             fs::remove(source + "/sounds/long.ogg");
             const int fd = ::open((game + "/sounds/old.ogg").c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_LE(0, fd);
             EXPECT_EQ(0, ::ftruncate(fd, size));
             ::close(fd);
             // A record entry for the large file that does not match it, so the writer must hash
             // the whole file to tell whether it wrote it.
             std::ofstream(game + "/.write_game", std::ios::app)
                 << std::string(40, '0') << " " << size << " sounds/old.ogg\n";
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make();
        const std::map<std::string, std::string> before = listing();
        auto copying = [&]
        {
            for (const std::string& left : leftovers())
                if (c.copy && test::exists(left + "/" + c.copy))
                    return true;
            return false;
        };
        test::ChildProcess child(program(), {}, root.getPath(), root.file("stderr.txt"));
        // Only once it catches the signal: on a busy machine the program may
        // take longer than half a second to start.
        const std::string status = "/proc/" + std::to_string(child.processId()) + "/status";
        auto catchesInterrupt = [&]
        {
            const std::string text = test::readFile(status);
            // SigCgt is the hex mask of caught signals; bit SIGINT - 1 is set once the program has
            // put its handler in place.
            const size_t at = text.find("SigCgt:");
            return at != std::string::npos &&
                   (std::stoull(text.substr(at + 7, 24), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
        };
        ASSERT_TRUE(test::waitFor(30, catchesInterrupt));
        // As the copy goes on, or half a second in, as a user's Ctrl-C would.
        test::waitFor(0.5, copying);
        expectStopsAtOnce(child, root.file("stderr.txt"));
        EXPECT_EQ(before, listing());
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
}

TEST_F(GameFolderWriterTest, WhatALaterWriteWouldNotReadIsNeverWritten)
{
    write();
    const std::string src = fs::weakly_canonical(source).string();
    const std::string keys = test::readFile(keyFile());
    auto settings = [](const std::string& name)
    { return "name = " + name + "\npublisher = Me\nproduct = Little\nwidth = 320\nheight = 200\n"; };
    // A name that makes config.lua as long as a later write reads: it is written, and written again.
    const std::string longest(std::string("Little Game").size() + FolderKeys::MAX_CONFIG_BYTES -
                                  fs::file_size(game + "/config.lua"),
                              'n');
    // The name grows by MAX_CONFIG_BYTES less the current size of config.lua, so the new one is
    // exactly MAX_CONFIG_BYTES; one more "n" below makes it one byte too many.
    put("game.txt", settings(longest));
    ASSERT_EQ("", faultOfWrite());
    EXPECT_EQ(FolderKeys::MAX_CONFIG_BYTES, fs::file_size(game + "/config.lua"));
    ASSERT_EQ("", faultOfWrite());

    const std::map<std::string, std::string> before = snapshot();
    auto expectRefused = [&](const std::string& message)
    {
        EXPECT_EQ(message, faultOfWrite());
        EXPECT_EQ(before, snapshot());
        EXPECT_EQ(keys, test::readFile(keyFile()));
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    };
    {
        SCOPED_TRACE("config.lua");
        put("game.txt", settings(longest + "n"));
        expectRefused(src + "/game.txt: the config.lua written from it would take " +
                      std::to_string(FolderKeys::MAX_CONFIG_BYTES + 1) +
                      " bytes, more than a later write reads (" +
                      std::to_string(FolderKeys::MAX_CONFIG_BYTES) + " bytes); shorten its entries");
        put("game.txt", settings(longest));
    }
    {
        SCOPED_TRACE("the record");
        // Files of long paths, as deep as paths go, a few past the record's bound.
        std::string folder = "sounds";
        // 14 levels of 250-byte names: with "sounds" and the slashes the folder path is 6 + 14 *
        // 251 = 3520 bytes, and each file name is 240 bytes.
        for (int level = 0; level < 14; ++level)
            folder += "/" + std::string(250, 'd');
        const size_t pathBytes = folder.size() + 1 + 240;
        // A record line is a 40-character digest, a space, the size "0" of an empty file, a space,
        // the path and a line break: 3761 + 44 = 3805 bytes.
        const size_t lineBytes = 40 + 1 + 1 + 1 + pathBytes + 1;
        const std::string record = test::readFile(game + "/.write_game");
        // The record's line count less two is taken as the number of files it lists.
        const size_t written = std::count(record.begin(), record.end(), '\n') - 2;
        size_t recordBytes = record.size();
        // Enough files to pass MAX_BYTES by about two lines.
        const size_t files = (FolderRecord::MAX_BYTES - recordBytes) / lineBytes + 2;
        fs::create_directories(source + "/" + folder);
        for (size_t i = 0; i < files; ++i)
        {
            std::string name = std::to_string(i);
            name = std::string(240 - name.size(), 'f') + name;
            test::writeFile(source + "/" + folder + "/" + name, "");
        }
        recordBytes += files * lineBytes;
        expectRefused(game + ": write_game's record of the " + std::to_string(written + files) +
                      " files written there, .write_game, would take " + std::to_string(recordBytes) +
                      " bytes, more than a later write reads (" + std::to_string(FolderRecord::MAX_BYTES) +
                      " bytes); write fewer files, or with shorter paths");
        fs::remove_all(source + "/sounds/" + std::string(250, 'd'));
    }
    EXPECT_EQ("", faultOfWrite());
}

TEST_F(GameFolderWriterTest, WhatAnEndedWriterLeftGoesAndAnEarlierFolderKeptIsNamedUntilItIsGone)
{
    write();
    // A process that has ended, and one that runs: this one.
    test::ChildProcess ended({"/bin/true"}, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(ended.wait(60));
    // dead is left by a process that has ended, running by this one, kept is an earlier folder
    // kept, and unknown has no process id in its name. Only dead must go.
    const std::string dead =
        root.file(".game.write_game-" + std::to_string(ended.processId()) + "-0123456789ab");
    const std::string running = root.file(".game.write_game-" + std::to_string(getpid()) + "-0123456789ab");
    const std::string kept = root.file(".game.write_game-earlier-0123456789ab");
    const std::string unknown = root.file(".game.write_game-0123456789ab");
    for (const std::string& folder : {dead, running, kept, unknown})
        test::writeFile(folder + "/config.lua", "half written");
    // dead is left without write permission for its owner, so removing its contents needs its mode
    // changed first.
    fs::permissions(dead, fs::perms::owner_read | fs::perms::owner_exec);
    for (int write = 0; write < 2; ++write)
    {
        SCOPED_TRACE(write);
        test::CapturingLogListener log;
        this->write();
        EXPECT_FALSE(test::exists(dead));
        EXPECT_TRUE(test::exists(running + "/config.lua"));
        EXPECT_TRUE(test::exists(kept + "/config.lua"));
        EXPECT_TRUE(test::exists(unknown + "/config.lua"));
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        ASSERT_EQ(1u, warnings.size());
        // Each write warns once, about the kept earlier folder alone.
        EXPECT_NE(std::string::npos, warnings[0].find(kept + ": the earlier folder of ")) << warnings[0];
    }
    fs::remove_all(kept);
    test::CapturingLogListener log;
    write();
    EXPECT_EQ(std::vector<std::string>(), log.takeMessages(lang::log::WARNING));
}

TEST_F(GameFolderWriterTest, ALeftoverThatIsALinkGoesAsALinkAndNothingItLeadsToChanges)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the link must belong to another user than the writer's";
    // The game folder in a shared folder, as /tmp is, where the links that
    // another user planted under leftover names cannot be removed.
    const std::string shared = root.file("shared");
    game = shared + "/game";
    fs::create_directories(shared);
    test::ChildProcess ended({"/bin/true"}, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(ended.wait(60));
    fs::remove(root.file("stderr.txt"));
    const std::string dead = std::to_string(ended.processId());
    const std::string target = root.file("mine");
    test::writeFile(target + "/inner/kept.txt", "kept");
    // Links under both leftover name forms of an ended writer, leading to a folder of the test's.
    const std::vector<std::string> links = {shared + "/.game.write_game-" + dead + "-0123456789ab",
                                            shared + "/.game.write_game-swap-" + dead + "-0123456789ab"};
    for (const std::string& link : links)
        fs::create_directory_symlink(target, link);
    const std::vector<std::string> command = program();
    for (const std::string& link : links)
        ASSERT_EQ(0, ::lchown(link.c_str(), 0, 0));
    ASSERT_EQ(0, ::chown(shared.c_str(), 0, 0));
    // 01777 is sticky and writable by all, as /tmp is, so the unprivileged writer cannot remove
    // root's links there.
    fs::permissions(shared, fs::perms(01777));
    // Read-only target folders: removing anything through a link would first need their modes
    // changed, which the checks below would show.
    fs::permissions(target + "/inner", fs::perms(0500));
    fs::permissions(target, fs::perms(0500));

    test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(child.wait(60));
    const std::string error = test::readFile(root.file("stderr.txt"));
    EXPECT_EQ(0, child.exitStatus()) << error;
    EXPECT_TRUE(test::exists(game + "/config.lua"));
    // The targets keep their modes and their file.
    EXPECT_EQ(fs::perms(0500), fs::status(target).permissions());
    EXPECT_EQ(fs::perms(0500), fs::status(target + "/inner").permissions());
    EXPECT_EQ("kept", test::readFile(target + "/inner/kept.txt"));
    for (const std::string& link : links)
    {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
        EXPECT_NE(std::string::npos, error.find(link + ": left by a write that ended and cannot be removed"))
            << error;
    }
}

TEST_F(GameFolderWriterTest, FilesOfOthersComeAlongAsThemselves)
{
    write();
    test::writeFile(game + "/notes/todo.txt", "more levels");
    // A hard link outside the game folder gives the file a second name, so after the write
    // st_nlink shows whether the file itself came along rather than a copy.
    fs::create_hard_link(game + "/notes/todo.txt", root.file("todo-link"));
    // Read-only and dated back a month, so a copy would show in its mode or time as well as its
    // inode.
    fs::permissions(game + "/notes/todo.txt", fs::perms::owner_read);
    const fs::file_time_type old =
        fs::last_write_time(game + "/notes/todo.txt") - std::chrono::hours(24 * 30);
    fs::last_write_time(game + "/notes/todo.txt", old);
    struct stat before;
    ASSERT_EQ(0, ::stat((game + "/notes/todo.txt").c_str(), &before));
    put("levels/two.lua", "objects = {}\n");
    write();
    struct stat after;
    ASSERT_EQ(0, ::stat((game + "/notes/todo.txt").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(2u, after.st_nlink);
    EXPECT_EQ(old, fs::last_write_time(game + "/notes/todo.txt"));
    EXPECT_EQ(fs::perms::owner_read, fs::status(game + "/notes/todo.txt").permissions());
    EXPECT_TRUE(test::exists(game + "/levels/two.lua"));
}

TEST_F(GameFolderWriterTest, AFolderOfOthersWithoutWritePermissionComesAlong)
{
    write();
    test::writeFile(game + "/saves/slot1.lua", "slot");
    fs::permissions(game + "/saves", fs::perms(0555));
    // Neither the game folder nor saves can be written; the write must carry saves over and leave
    // both at 0555.
    fs::permissions(game, fs::perms(0555));
    std::string out;
    std::string error;
    EXPECT_EQ(0, runProgram(out, error)) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ("slot", test::readFile(game + "/saves/slot1.lua"));
    EXPECT_EQ(fs::perms(0555), fs::status(game + "/saves").permissions());
    EXPECT_EQ(fs::perms(0555), fs::status(game).permissions());
    EXPECT_EQ(std::vector<std::string>(), leftovers());
    // Writable again, so the TempFolder can remove them.
    fs::permissions(game + "/saves", fs::perms(0755));
    fs::permissions(game, fs::perms(0755));
}

TEST_F(GameFolderWriterTest, AWriteNeverChangesTheKeysOfAFolder)
{
    write();
    const std::string head = std::string(UNRECORDED_HEAD) + "\n";
    const std::string config = fs::weakly_canonical(game).string() + "/config.lua";
    const std::string keys = fs::weakly_canonical(source).string() + "/game.keys";
    const std::string written = test::readFile(game + "/config.lua");
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"written with a record", [] {}},
        {"written before the record",
         [&]
         {
             fs::remove(game + "/.write_game");
             test::writeFile(game + "/config.lua", head + written.substr(written.find('\n') + 1));
         }},
    };
    const std::string scriptKey = keptKey("scriptDataKey");
    const std::string saveKey = keptKey("saveDataKey");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make();
        // A key file of other keys than those of the written config.lua.
        put("game.keys", FolderKeys::made().fileText());
        const std::map<std::string, std::string> before = snapshot();
        EXPECT_EQ(config + ": holds other data keys than " + keys +
                      ", and the saves of the game written there read with its own only; write into another "
                      "folder, or put the scriptDataKey and saveDataKey of this config.lua in " +
                      keys,
                  faultOfWrite());
        EXPECT_EQ(before, snapshot());
        // Its own keys, in capitals too, write it.
        auto upper = [](std::string key)
        {
            std::transform(key.begin(), key.end(), key.begin(), [](char c) { return std::toupper(c); });
            return key;
        };
        // The folder's own keys, in capitals, are accepted.
        put("game.keys", "scriptDataKey = " + upper(scriptKey) + "\nsaveDataKey = " + upper(saveKey) + "\n");
        EXPECT_EQ("", faultOfWrite());
    }
}

TEST_F(GameFolderWriterTest, ARecordPastItsBoundIsAnErrorThatReadsNoMoreThanIt)
{
    write();
    const std::string record = fs::weakly_canonical(game).string() + "/.write_game";
    // resize_file pads the record with zero bytes to one past MAX_BYTES; the message names the
    // bound.
    fs::resize_file(record, FolderRecord::MAX_BYTES + 1);
    EXPECT_EQ(record + ": larger than write_game's record is (" + std::to_string(FolderRecord::MAX_BYTES) +
                  " bytes)",
              faultOfWrite());
}

TEST_F(GameFolderWriterTest, TheProgramPrintsItsUsageOnStandardOutputWhenAskedFor)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        bool asked;
    };
    const Case cases[] = {
        {"--help", {"--help"}, 0, true},
        {"-h", {"-h"}, 0, true},
        {"--help after the folders", {"--effects", effects, source, game, "--help"}, 0, true},
        {"-h after --keys-differ", {"--keys-differ", "-h"}, 0, true},
        {"a wrong use", {"--fast", source, game}, 2, false},
        {"--keys-differ without folders", {"--keys-differ"}, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {WRITE_GAME};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess child(arguments, {}, root.getPath(), root.file("stderr.txt"),
                                 root.file("stdout.txt"));
        ASSERT_TRUE(child.wait(60));
        EXPECT_EQ(c.status, child.exitStatus());
        const std::string out = test::readFile(root.file("stdout.txt"));
        const std::string error = test::readFile(root.file("stderr.txt"));
        // Asked for, the usage goes to standard output with exit 0; after a wrong use it goes to
        // standard error, after one line saying what is wrong.
        const std::string& usage = c.asked ? out : error;
        // After a wrong use, one line says what is wrong first.
        const size_t at =
            usage.find("usage: write_game [--effects <folder>] <source folder> <game folder>\n");
        ASSERT_NE(std::string::npos, at) << usage;
        if (at != 0)
        {
            EXPECT_FALSE(c.asked);
            EXPECT_EQ(0u, usage.find("write_game: ")) << usage;
            // That one line is the only line before the usage.
            EXPECT_EQ(at - 1, usage.find('\n')) << usage;
        }
        EXPECT_NE(std::string::npos, usage.find("write_game --keys-differ <source folder> <game folder>\n"))
            << usage;
        EXPECT_EQ("", c.asked ? error : out);
    }
    // No case creates the game folder, --help after the folders included.
    EXPECT_FALSE(test::exists(game));
}

TEST_F(GameFolderWriterTest, TheProgramPrintsNamesWithControlBytesAndMalformedUtf8Escaped)
{
    // Printed raw, this clears the terminal, colours what follows and forges
    // a line of its own; 0xff is no UTF-8.
    const std::string forged = "\xff\x1b[2J\x1b[31m\nwrite_game: done.png";
    // The name as the messages must show it, each of those bytes escaped and the line break as \n.
    const std::string shown = "\\xff\\x1b[2J\\x1b[31m\\nwrite_game: done.png";
    const std::string sources = root.file("src" + forged);
    fs::rename(source, sources);
    source = sources;
    game = root.file("game" + forged);
    struct Case
    {
        const char* name;
        std::function<void()> before;
        bool keysDiffer;
        int status;
        std::string said;
        bool onStandardOutput;
    };
    const Case cases[] = {
        {"a source refused for its name", [&] { put(forged, "x"); }, false, 1,
         ": a control byte in the name; rename it", false},
        {"the save folder of new keys", [&] { fs::remove(source + "/" + forged); }, false, 0,
         "new data keys in ", true},
        {"the folder whose keys the sources take", [&] { fs::remove(keyFile()); }, false, 0,
         "data keys taken from ", true},
        {"a warning",
         [&]
         {
             test::writeFile(root.file(".game" + forged + ".write_game-earlier-0123456789ab") +
                                 "/capture.png",
                             "a capture of the earlier folder");
         },
         false, 0, "warning: ", false},
        {"--keys-differ that cannot read the keys",
         [&] { put("game.keys", "scriptDataKey = " + keptKey("scriptDataKey") + "\n"); }, true, 2,
         "game.keys: entry 'saveDataKey' is missing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before();
        std::string out;
        std::string error;
        if (c.keysDiffer)
        {
            test::ChildProcess child({WRITE_GAME, "--keys-differ", source, game}, {}, root.getPath(),
                                     root.file("stderr.txt"), root.file("stdout.txt"));
            ASSERT_TRUE(child.wait(60));
            EXPECT_EQ(c.status, child.exitStatus());
            out = test::readFile(root.file("stdout.txt"));
            error = test::readFile(root.file("stderr.txt"));
        }
        else
        {
            EXPECT_EQ(c.status, runProgram(out, error));
        }
        const std::string& text = c.onStandardOutput ? out : error;
        EXPECT_EQ("", c.onStandardOutput ? error : out);
        EXPECT_NE(std::string::npos, text.find(c.said)) << text;
        EXPECT_NE(std::string::npos, text.find(shown)) << text;
        const auto raw = [](char byte)
        {
            const auto value = static_cast<unsigned char>(byte);
            // Any control byte other than the line break, DEL or 0xff left raw in the output
            // fails.
            return (value < 0x20 && byte != '\n') || value == 0x7f || value == 0xff;
        };
        EXPECT_EQ(0, std::count_if(text.begin(), text.end(), raw)) << text;
        // No line may start with the forged "write_game: done.png", so the name's line break
        // cannot fake a line of its own.
        size_t at = 0;
        for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_NE(0, text.compare(at, 20, "write_game: done.png")) << text;
        // at reaches the end only when the text ends with a line break.
        EXPECT_EQ(text.size(), at) << "ends without a line break: " << text;
    }
}

TEST_F(GameFolderWriterTest, WritesOfOneFolderStartedTogetherTakeTurns)
{
    // Long enough to write that the first write is seen at it.
    put("sounds/long.wav", std::string(16 << 20, '\x11'));
    write();
    const std::vector<std::string> command = program();
    // root/other is a second game folder in the same parent, whose write must not wait.
    expectWritesTakeTurns(command, {root.file("other")});
    EXPECT_TRUE(test::exists(root.file("other/config.lua")));
}

TEST_F(GameFolderWriterTest, AParentThatCanBeWrittenButNotListedServesAndWritesThereTakeTurns)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the parent's owner must be another user than the writer's";
    put("sounds/long.wav", std::string(16 << 20, '\x11'));
    // 1733 adds the sticky bit to 0333.
    for (const char* mode : {"0333", "1733"})
    {
        SCOPED_TRACE(mode);
        const std::string parent = root.file(std::string("drop") + mode);
        game = parent + "/game";
        fs::create_directory(parent);
        const std::vector<std::string> command = program();
        // Root's, as a drop folder is: the writer has no other right there.
        ASSERT_EQ(0, ::chown(parent.c_str(), 0, 0));
        // The mode is read as octal from the string.
        fs::permissions(parent, fs::perms(std::stoi(mode, nullptr, 8)));
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
            ASSERT_TRUE(child.wait(60));
            const std::string error = test::readFile(root.file("stderr.txt"));
            EXPECT_EQ(0, child.exitStatus()) << error;
            EXPECT_EQ("", error);
            // After each write only the game folder is left in the parent, though the writer
            // cannot list it.
            EXPECT_EQ(std::vector<std::string>{"game"}, entriesWith(parent, "game"));
        }
        EXPECT_TRUE(test::exists(game + "/config.lua"));
        expectWritesTakeTurns(command, {});
    }
}

TEST_F(GameFolderWriterTest, WhatAKilledWriteLeftInAParentThatCannotBeListedGoesAtTheNextWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the parent's owner must be another user than the writer's";
    // Long enough to write that the kill comes while it is.
    put("sounds/long.wav", std::string(16 << 20, '\x11'));
    const std::vector<std::string> command = unlistedPlace();
    const std::string parent = fs::path(game).parent_path().string();
    std::string error;
    ASSERT_EQ(0, run(command, error)) << error;
    // Different bytes, so the next write must copy the long sound again.
    put("sounds/long.wav", std::string(16 << 20, '\x22'));
    // The test, as root, can list the parent and so see what the writer leaves.
    auto staged = [&]
    {
        std::vector<std::string> found;
        for (const std::string& name : entriesWith(parent, ".game.write_game-"))
            if (name != ".game.write_game-turn")
                found.push_back(name);
        return found;
    };
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt)
    {
        test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
        ASSERT_TRUE(test::waitFor(60, [&] { return !staged().empty() || child.wait(0); }));
        child.signal(SIGKILL);
        ASSERT_TRUE(child.wait(60));
        // Ended before the signal came: once more.
        killed = child.exitStatus() == -SIGKILL;
        if (!killed)
        {
            ASSERT_EQ(0, child.exitStatus()) << test::readFile(root.file("stderr.txt"));
        }
    }
    ASSERT_TRUE(killed);
    // The kill left exactly one staging folder.
    ASSERT_EQ(1u, staged().size());

    // The next write, unable to list the parent, still removes it: only the game folder is left.
    ASSERT_EQ(0, run(command, error)) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ(std::vector<std::string>{"game"}, entriesWith(parent, "game"));
    EXPECT_EQ(std::string(16 << 20, '\x22'), test::readFile(game + "/sounds/long.wav"));
}

TEST_F(GameFolderWriterTest, AFolderThatAGameHeldInAParentThatCannotBeListedIsJudgedOnceTheGameEnded)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the parent's owner must be another user than the writer's";
    const std::vector<std::string> command = unlistedPlace();
    const std::string parent = fs::path(game).parent_path().string();
    std::string error;
    ASSERT_EQ(0, run(command, error)) << error;
    // As a running game holds the folder it works in, and saves into it.
    const int held = ::open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, held);
    // A shared flock on the game folder marks it held, as a running game holds it.
    ASSERT_EQ(0, ::flock(held, LOCK_SH));
    // The write succeeds quietly and leaves the held folder beside the new one.
    ASSERT_EQ(0, run(command, error)) << error;
    EXPECT_EQ("", error);
    // Written through the held descriptor, the capture lands in the folder that was swapped out,
    // not in the new one.
    const int file = ::openat(held, "capture.png", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_LE(0, file);
    EXPECT_EQ(5, ::write(file, "shot!", 5));
    ::close(file);
    ::close(held);

    // Kept once the game ended, and named by every write after.
    for (int write = 0; write < 2; ++write)
    {
        SCOPED_TRACE(write);
        ASSERT_EQ(0, run(command, error)) << error;
        // Once the game let go, the next write keeps the folder as an earlier one because it holds
        // a file the new one lacks, and every write names it with that file.
        const std::vector<std::string> kept = entriesWith(parent, ".game.write_game-earlier-");
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ("shot!", test::readFile(parent + "/" + kept[0] + "/capture.png"));
        EXPECT_NE(std::string::npos, error.find(parent + "/" + kept[0])) << error;
        EXPECT_NE(std::string::npos, error.find("(capture.png)")) << error;
    }
    // Once it is taken away, nothing is left to name.
    for (const std::string& kept : entriesWith(parent, ".game.write_game-earlier-"))
        fs::remove_all(parent + "/" + kept);
    ASSERT_EQ(0, run(command, error)) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ(std::vector<std::string>{"game"}, entriesWith(parent, "game"));
}

TEST_F(GameFolderWriterTest, ANameRecordedWithTheTurnIsJudgedOnlyWhenItIsALeftoverOfTheGameFolder)
{
    write();
    test::ChildProcess ended({"/bin/true"}, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(ended.wait(60));
    const std::string writer = std::to_string(ended.processId());
    // Each a copy of the game folder, so that a write judging it would find
    // nothing lost and remove it.
    const std::string victim = root.file("victim");
    // cut's name is the recorded name up to its zero byte.
    const std::string cut = root.file(".game.write_game-" + writer + "-01234");
    const std::string other = root.file(".other.write_game-" + writer + "-0123456789ab");
    for (const std::string& folder : {victim, cut, other})
        fs::copy(game, folder, fs::copy_options::recursive);
    // A held leftover, through which a recorded name could lead to the victim.
    const std::string through = root.file(".game.write_game-held-0123456789ab");
    fs::create_directory(through);
    const int held = ::open(through.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, held);
    ASSERT_EQ(0, ::flock(held, LOCK_SH));
    // Recorded names that must lead to nothing: a path through a held leftover to the victim, a
    // name cut at a zero byte, a leftover of another game folder, plain and parent-relative names,
    // and an over-long name.
    const std::string lines[] = {
        ".game.write_game-held-0123456789ab/../victim",
        // Cut at the zero byte, it names the folder `cut`.
        ".game.write_game-" + writer + "-01234" + std::string(1, '\0') + "6789ab",
        ".other.write_game-" + writer + "-0123456789ab",
        "victim",
        "../victim",
        std::string(300, 'x'),
    };
    std::string record;
    for (const std::string& line : lines)
        record += line + "\n";
    // The turn file holds the recorded names, one per line.
    test::writeFile(turnFile(), record);

    test::CapturingLogListener log;
    write();
    // No warning, and every folder survives the write.
    EXPECT_EQ(std::vector<std::string>(), log.takeMessages(lang::log::WARNING));
    for (const std::string& folder : {victim, cut, other, through})
        EXPECT_TRUE(test::exists(folder + (folder == through ? "" : "/config.lua"))) << folder;
    ::close(held);
}

TEST_F(GameFolderWriterTest, AStopWhileWaitingForTheTurnEndsTheWriteAndLeavesNothing)
{
    write();
    const std::map<std::string, std::string> before = snapshot();
    const std::vector<std::string> command = program();
    // Another write's turn, held for as long as the test needs it.
    const int turn = ::open(turnFile().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_LE(0, turn);
    ASSERT_EQ(0, ::flock(turn, LOCK_EX));
    test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
    EXPECT_TRUE(test::waitFor(
        60, [&] { return test::readFile(root.file("stderr.txt")).find("waiting") != std::string::npos; }));
    expectStopsAtOnce(child, root.file("stderr.txt"));
    // As a write ends its turn.
    ::unlink(turnFile().c_str());
    ::close(turn);
    const std::string error = test::readFile(root.file("stderr.txt"));
    EXPECT_EQ("write_game: " + game +
                  ": waiting for another write beside it to end\n"
                  "write_game: interrupted; what the write had begun is removed\n",
              error);
    EXPECT_EQ(before, snapshot());
    EXPECT_EQ(std::vector<std::string>(), leftovers());
}

TEST_F(GameFolderWriterTest, AStopWhileALeftoverIsLookedThroughLeavesItForTheNextWrite)
{
    // What a write killed right after its swap left: the earlier folder,
    // the same as the game folder, a large file among them, whose record
    // entry does not match it, so that it is hashed and then compared.
    write();
    test::ChildProcess ended({"/bin/true"}, {}, root.getPath(), root.file("stderr.txt"));
    ASSERT_TRUE(ended.wait(60));
    const std::string left =
        root.file(".game.write_game-swap-" + std::to_string(ended.processId()) + "-0123456789ab");
    fs::copy(game, left, fs::copy_options::recursive);
    // 256 MiB in both folders, made sparse.
    const off_t size = off_t(1) << 28;
    for (const std::string& folder : {game, left})
    {
        const int fd = ::open((folder + "/sounds/old.ogg").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_LE(0, fd);
        EXPECT_EQ(0, ::ftruncate(fd, size));
        ::close(fd);
    }
    std::ofstream(left + "/.write_game", std::ios::app)
        << std::string(40, '0') << " " << size << " sounds/old.ogg\n";
    const std::vector<std::string> command = program();

    test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
    // Once it reads the large file of the leftover.
    const std::string fds = "/proc/" + std::to_string(child.processId()) + "/fd";
    // True once the child has the leftover's large file open, found through the links in
    // /proc/<pid>/fd.
    auto reading = [&]
    {
        std::error_code gone;
        // The error_code forms keep a child that ends during the scan from throwing; the scan just
        // ends.
        for (fs::directory_iterator it(fds, gone); !gone && it != fs::directory_iterator();
             it.increment(gone))
            if (fs::read_symlink(it->path(), gone) == fs::path(left) / "sounds/old.ogg")
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitFor(60, [&] { return reading() || !child.isRunning() || child.wait(0); }));
    child.signal(SIGINT);
    ASSERT_TRUE(child.wait(60));
    EXPECT_EQ(-SIGINT, child.exitStatus()) << test::readFile(root.file("stderr.txt"));
    // Under its own name, for the next write to look through again.
    EXPECT_EQ(std::vector<std::string>{left}, leftovers());

    // The same bytes as before, found at once: the next write need not
    // read them all again to show that it looks through the leftover.
    fs::remove(left + "/sounds/old.ogg");
    fs::create_hard_link(game + "/sounds/old.ogg", left + "/sounds/old.ogg");
    std::string out;
    std::string error;
    ASSERT_EQ(0, runProgram(out, error)) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ(std::vector<std::string>(), leftovers());
}

TEST_F(GameFolderWriterTest, AnEarlierFolderKeptIsNamedWithWhatOnlyItHoldsAtEveryWrite)
{
    write();
    const std::string kept = root.file(".game.write_game-earlier-0123456789ab");
    struct Case
    {
        const char* name;
        std::function<void()> fill;
        const char* named;
    };
    // Each case fills the kept folder and expects every write to name what only it holds. A plain
    // copy of the game folder is still kept and named, with "(nothing any more)".
    const Case cases[] = {
        {"a capture beside the game's own files",
         [&]
         {
             fs::copy(game, kept, fs::copy_options::recursive);
             test::writeFile(kept + "/capture.png", "saved as the write went on");
         },
         "(capture.png)"},
        {"a file the game folder holds otherwise",
         [&]
         {
             fs::copy(game, kept, fs::copy_options::recursive);
             test::writeFile(kept + "/scripts/gamelogic.lua", "changed");
         },
         "(scripts/gamelogic.lua)"},
        {"seven captures",
         [&]
         {
             for (char c = '1'; c <= '7'; ++c)
                 test::writeFile(kept + "/shot" + c + ".png", std::string(1, c));
         },
         "(shot1.png, shot2.png, shot3.png, shot4.png, shot5.png and 2 more)"},
        {"what the game folder holds as well", [&] { fs::copy(game, kept, fs::copy_options::recursive); },
         "(nothing any more)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.fill();
        for (int write = 0; write < 2; ++write)
        {
            test::CapturingLogListener log;
            this->write();
            const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
            ASSERT_EQ(1u, warnings.size());
            EXPECT_NE(std::string::npos, warnings[0].find(kept + ": the earlier folder of ")) << warnings[0];
            EXPECT_NE(std::string::npos, warnings[0].find(c.named)) << warnings[0];
            EXPECT_TRUE(test::exists(kept));
        }
        fs::remove_all(kept);
    }
}

TEST_F(GameFolderWriterTest, AFolderThatAGameHoldsIsLeftQuietlyAndJudgedOnceTheGameEnded)
{
    write();
    struct Case
    {
        const char* name;
        /// Saved by the game into its folder after the writes, or "".
        const char* capture;
    };
    const Case cases[] = {
        {"nothing saved", ""},
        {"a capture saved after the writes", "capture.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // As a running game holds the folder it works in.
        const int held = ::open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_LE(0, held);
        ASSERT_EQ(0, ::flock(held, LOCK_SH));
        for (int write = 0; write < 2; ++write)
        {
            test::CapturingLogListener log;
            this->write();
            EXPECT_EQ(std::vector<std::string>(), log.takeMessages(lang::log::WARNING));
        }
        // The game's folder is beside the new one; the second write's
        // earlier folder, held by none, went.
        std::vector<std::string> left = leftovers();
        ASSERT_EQ(1u, left.size());
        struct stat heldFolder;
        struct stat leftFolder;
        ASSERT_EQ(0, ::fstat(held, &heldFolder));
        ASSERT_EQ(0, ::stat(left[0].c_str(), &leftFolder));
        // The leftover is the very folder the game holds, by inode.
        EXPECT_EQ(heldFolder.st_ino, leftFolder.st_ino);
        EXPECT_TRUE(test::exists(left[0] + "/config.lua"));
        if (*c.capture != '\0')
        {
            // Written through the held descriptor into the folder that was swapped out.
            const int file = ::openat(held, c.capture, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_LE(0, file);
            EXPECT_EQ(5, ::write(file, "shot!", 5));
            ::close(file);
        }
        ::close(held);

        test::CapturingLogListener log;
        write();
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        left = leftovers();
        if (*c.capture == '\0')
        {
            EXPECT_EQ(std::vector<std::string>(), left);
            EXPECT_EQ(std::vector<std::string>(), warnings);
            continue;
        }
        expectOneEarlierFolderNaming(left, warnings, c.capture, "shot!");
    }
}

TEST_F(GameFolderWriterTest, ASourceUnderALeaseIsReadOnceTheLeaseIsGivenUpAndAStopEndsTheWait)
{
    write();
    {
        const test::FileLease trial(source + "/sounds/beep.wav");
        if (trial.fault() != 0)
            GTEST_SKIP() << "no lease is taken on a file of " << root.getPath() << ": "
                         << std::strerror(trial.fault());
    }
    const std::string src = fs::weakly_canonical(source).string();
    struct Case
    {
        const char* name;
        const char* file;
        std::string text;
        /// What the script sets `answer` to; 0 for a file copied as it is.
        int answer;
        /// Stopped while it waits, else the lease is given up.
        bool stopped;
    };
    const Case cases[] = {
        {"a file copied as it is", "sounds/leased.wav", std::string("RIFF\x04\0\0\0WAVE", 12), 0, false},
        {"a script read whole", "scripts/gamelogic.lua", "answer = 7\n", 7, false},
        {"a file copied as it is, stopped", "sounds/leased.wav", std::string("RIFF\x05\0\0\0WAVE", 12), 0,
         true},
        {"a script read whole, stopped", "scripts/gamelogic.lua", "answer = 8\n", 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put(c.file, c.text);
        const std::map<std::string, std::string> before = snapshot();
        const std::vector<std::string> command = program();
        // The lease is taken before the child starts, so the child meets it on its first open.
        test::FileLease lease(source + "/" + c.file);
        ASSERT_EQ(0, lease.fault()) << std::strerror(lease.fault());
        test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
        const std::string waits =
            "write_game: warning: " + src + "/" + c.file + ": waits for another program to give up its lease";
        auto saysItWaits = [&]
        { return test::readFile(root.file("stderr.txt")).find(waits) != std::string::npos; };
        // The warning on standard error shows that the child is waiting.
        ASSERT_TRUE(test::waitFor(60, [&] { return saysItWaits() || child.wait(0); }));
        ASSERT_TRUE(saysItWaits()) << test::readFile(root.file("stderr.txt"));
        if (!c.stopped)
        {
            // Given up, the write finishes and writes the file from its bytes.
            lease.giveUp();
            ASSERT_TRUE(child.wait(60));
            ASSERT_EQ(0, child.exitStatus()) << test::readFile(root.file("stderr.txt"));
            expectWrittenFrom(c.file, c.text, c.answer);
            continue;
        }
        expectStopsAtOnce(child, root.file("stderr.txt"));
        EXPECT_EQ(before, snapshot());
        EXPECT_EQ(std::vector<std::string>(), leftovers());
    }
}

/// A holder of a write lease on a file that gives it up at each break, as
/// it must, and takes it back at once, from a thread of the test.
class RetakenLease
{
public:
    // Ignores SIGIO in the whole process while the holder lives, because each break of the lease
    // sends it; the earlier action is restored by the destructor.
    explicit RetakenLease(const std::string& path)
    {
        // The SIGIO of a break, sent to the holder, would end the test.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGIO, &ignore, &saved);
        holder = std::thread([this, path] { hold(path); });
    }

    // done is set before the join, so the holder's loops end.
    ~RetakenLease()
    {
        done = true;
        holder.join();
        ::sigaction(SIGIO, &saved, nullptr);
    }

    RetakenLease(const RetakenLease&) = delete;
    RetakenLease& operator=(const RetakenLease&) = delete;

    // Set once the first lease is held, so the test starts the child only then.
    std::atomic<bool> held{false};
    // Breaks seen while the holder was still meant to hold.
    std::atomic<int> breaks{0};

private:
    // Takes a write lease and polls until a break lowers it, counts the break, lets go, and takes
    // it again after a millisecond, until done.
    void hold(const std::string& path)
    {
        while (!done)
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
            {
                held = true;
                while (!done && ::fcntl(fd, F_GETLEASE) == F_WRLCK)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!done)
                    ++breaks;
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            }
            if (fd >= 0)
                ::close(fd);
            // Refused while a reader holds the file open: tried again.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Shared with the holder thread, which reads it each loop.
    std::atomic<bool> done{false};
    struct sigaction saved = {};
    std::thread holder;
};

TEST_F(GameFolderWriterTest, ASourceWhoseLeaseIsTakenBackAfterEachBreakIsReadOnceItIsGivenUp)
{
    write();
    {
        const test::FileLease trial(source + "/sounds/beep.wav");
        if (trial.fault() != 0)
            GTEST_SKIP() << "no lease is taken on a file of " << root.getPath() << ": "
                         << std::strerror(trial.fault());
    }
    struct Case
    {
        const char* name;
        const char* file;
        std::string text;
        /// What the script sets `answer` to; 0 for a file copied as it is.
        int answer;
    };
    const Case cases[] = {
        {"a file copied as it is", "sounds/leased.wav", std::string("RIFF\x06\0\0\0WAVE", 12), 0},
        {"a script read whole", "scripts/gamelogic.lua", "answer = 9\n", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put(c.file, c.text);
        const std::vector<std::string> command = program();
        RetakenLease lease(source + "/" + c.file);
        // The child is started only once a lease is held.
        ASSERT_TRUE(test::waitFor(60, [&] { return lease.held.load(); }));
        test::ChildProcess child(command, {}, root.getPath(), root.file("stderr.txt"));
        // The write must end even though the lease is taken back after each break; the count of
        // breaks so far is shown if it does not.
        ASSERT_TRUE(child.wait(60)) << "still shut after " << lease.breaks << " breaks";
        ASSERT_EQ(0, child.exitStatus()) << test::readFile(root.file("stderr.txt"));
        // At least one break shows the child met the lease.
        EXPECT_LT(0, lease.breaks);
        expectWrittenFrom(c.file, c.text, c.answer);
    }
}

TEST_F(GameFolderWriterTest, ASourceReadWholeIsRefusedUnreadPastItsBound)
{
    write();
    const std::string src = fs::weakly_canonical(source).string();
    const std::string keys = test::readFile(keyFile());
    // A real text, padded with a comment to `size` bytes.
    auto padded = [](const std::string& text, size_t size)
    { return text + "#" + std::string(size - text.size() - 2, ' ') + "\n"; };
    // padded gives text + "#" + size - text.size() - 2 blanks + "\n", exactly size bytes. sparse
    // returns a maker of a sparse source of the given size.
    auto sparse = [&](const char* name, off_t size) { return [=] { putSparse(name, size, {}); }; };
    struct Case
    {
        const char* name;
        std::function<void()> make;
        /// The fault, or "" when the write succeeds.
        std::string fault;
    };
    const std::string script = src + "/scripts/big.lua: larger than a script of the game may be (" +
                               std::to_string(writegame::GameOutputs::MAX_SCRIPT_BYTES) + " bytes)";
    // Past each bound the source is refused by its size, so the sparse tebibyte script is never
    // read; at its bound the file is accepted.
    const Case cases[] = {
        {"a script of a tebibyte", sparse("scripts/big.lua", off_t(1) << 40), script},
        {"a script a byte past",
         sparse("scripts/big.lua", off_t(writegame::GameOutputs::MAX_SCRIPT_BYTES) + 1), script},
        {"a frame list", sparse("images/sheet.frames", off_t(writegame::GameOutputs::MAX_FRAMES_BYTES) + 1),
         src + "/images/sheet.frames: larger than a frame list may be (" +
             std::to_string(writegame::GameOutputs::MAX_FRAMES_BYTES) + " bytes)"},
        {"the image of a frame list",
         sparse("images/sheet.png", off_t(writegame::GameOutputs::MAX_IMAGE_BYTES) + 1),
         src + "/images/sheet.png: larger than the image of a frame list may be (" +
             std::to_string(writegame::GameOutputs::MAX_IMAGE_BYTES) + " bytes)"},
        {"the settings", sparse("game.txt", off_t(writegame::GameSettings::MAX_FILE_BYTES) + 1),
         src + "/game.txt: larger than the settings of a game may be (" +
             std::to_string(writegame::GameSettings::MAX_FILE_BYTES) + " bytes)"},
        {"the key file", sparse("game.keys", off_t(FolderKeys::MAX_FILE_BYTES) + 1),
         src + "/game.keys: larger than a key file may be (" + std::to_string(FolderKeys::MAX_FILE_BYTES) +
             " bytes)"},
        {"a frame list at its bound",
         [&] { put("images/sheet.frames", padded(FRAMES, writegame::GameOutputs::MAX_FRAMES_BYTES)); }, ""},
        {"the settings at their bound",
         [&] { put("game.txt", padded(SETTINGS, writegame::GameSettings::MAX_FILE_BYTES)); }, ""},
        {"the key file at its bound", [&] { put("game.keys", padded(keys, FolderKeys::MAX_FILE_BYTES)); },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempFolder keep;
        fs::copy(source, keep.file("src"), fs::copy_options::recursive);
        c.make();
        const std::map<std::string, std::string> before = snapshot();
        std::string out;
        std::string error;
        // A child, as a read past memory would end the test program.
        const int status = runProgram(out, error);
        if (c.fault.empty())
            EXPECT_EQ(0, status) << error;
        else
        {
            EXPECT_EQ(1, status);
            EXPECT_EQ("write_game: " + c.fault + "\n", error);
            EXPECT_EQ(before, snapshot());
        }
        EXPECT_EQ(std::vector<std::string>(), leftovers());
        fs::remove_all(source);
        fs::copy(keep.file("src"), source, fs::copy_options::recursive);
    }
}

TEST_F(GameFolderWriterTest, AFailedWriteLeavesNoFolderItMadeForTheGameFolder)
{
    game = root.file("new/deeper/game");
    put("scripts/broken.lua", "answer = = 42\n");
    EXPECT_NE("", faultOfWrite());
    // new and new/deeper were made for the game folder and are removed with the failed write.
    EXPECT_FALSE(test::exists(root.file("new")));
    fs::remove(source + "/scripts/broken.lua");
    EXPECT_EQ("", faultOfWrite());
    EXPECT_TRUE(test::exists(game + "/config.lua"));
}

} // namespace
