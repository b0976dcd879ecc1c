#include "writegame/GameFolderWriter.h"

#include "writegame/AtomicRename.h"
#include "writegame/ContainerWriter.h"
#include "writegame/FileCopy.h"
#include "writegame/FrameList.h"
#include "writegame/GameSettings.h"
#include "writegame/SourceText.h"

#include "img/ImageReader.h"
#include "io/AppDataOutputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileFormat.h"
#include "io/FileSystem.h"
#include "io/IOException.h"
#include "io/ReplacingFileOutputStream.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/Ptr.h"
#include "util/SHA1.h"
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace writegame
{

const char* const GameFolderWriter::SETTINGS_FILE = "game.txt";

namespace
{

/// The first line of config.lua as write_game wrote it before it kept a record.
const char* const UNRECORDED_HEAD =
    "-- Written by write_game; written again, the folder keeps its data keys.";
/// Between the name and the writer's id of a temporary beside its place.
const char* const TEMPORARY_INFIX = ".write_game-";
/// After the infix, in place of the writer's id, on an earlier folder kept
/// on purpose: no later write removes it.
const char* const KEPT_MARK = "earlier-";
/// Before the writer's id on the whole new folder just before it is swapped
/// in, and so on the earlier folder right after: a later write removes it
/// only once it found nothing there that would be lost.
const char* const SWAP_MARK = "swap-";
/// How many changed entries a warning names.
const size_t LISTED_ENTRIES = 5;

/// Path relative to a folder, '/'-separated; size and time of a file.
using Entries = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

volatile std::sig_atomic_t interrupted = 0;

[[noreturn]] void fail(const std::string& message)
{
    throw lang::Exception(lang::Format("{0}", message));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    // Read straight into its place: the file is held once.
    std::error_code unknown;
    const uintmax_t size = fs::file_size(path, unknown);
    if (!unknown && size < bytes.max_size())
        bytes.reserve(static_cast<size_t>(size));
    std::vector<char> buffer(size_t(1) << 16);
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        bytes.append(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || !in.eof())
        fail(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return bytes;
}

bool hasSuffix(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        fail(path.string() + ": cannot be written (" + std::strerror(errno) + ")");
}

/// The regular file at `path`, no link followed, of at most `maxBytes`;
/// `what` says what it is in faults.
std::string readBounded(const fs::path& path, size_t maxBytes, const std::string& what)
{
    std::string bytes;
    if (io::readRegularFile(path.string(), maxBytes, bytes))
        return bytes;
    const int error = errno;
    if (error == EFBIG)
        fail(path.string() + ": larger than " + what + " is (" + std::to_string(maxBytes) + " bytes)");
    if (error == ELOOP || error == EINVAL)
        fail(path.string() + ": not a regular file, as " + what + " is");
    fail(path.string() + ": cannot be read (" + std::strerror(error) + ")");
}

void stopIfInterrupted();

/// The SHA-1 of the file at `path`, read in pieces, between which a write stops.
std::string sha1Of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    util::SHA1 hash;
    std::vector<char> buffer(size_t(1) << 16);
    while (in)
    {
        stopIfInterrupted();
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.add(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || !in.eof())
        fail(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return hash.finish();
}

void stopIfInterrupted()
{
    if (interrupted)
        fail("interrupted; what the write had begun is removed");
}

/// Refuses a record text of `size` bytes for `files` files that a later
/// write would not read.
void checkRecordSize(size_t size, size_t files, const std::string& game)
{
    if (size > FolderRecord::MAX_BYTES)
        fail(game + ": write_game's record of the " + std::to_string(files) + " files written there, " +
             FolderRecord::FILE_NAME + ", would take " + std::to_string(size) +
             " bytes, more than a later write reads (" + std::to_string(FolderRecord::MAX_BYTES) +
             " bytes); write fewer files, or with shorter paths");
}

/// A name for a temporary beside `place` that nothing else uses: hidden,
/// marked with this process's id, and told apart from other temporaries of
/// it by a random part.
fs::path temporaryFor(const fs::path& place, const std::string& mark = std::string())
{
    return place.parent_path() /
           ("." + place.filename().string() + TEMPORARY_INFIX + mark +
            std::to_string(AtomicRename::processId()) + "-" + FolderKeys::newKey().substr(0, 12));
}

/// The writer's id in the temporary name `name` of `place`; 0 when it is
/// not one, -1 for an earlier folder kept on purpose. `swapped` tells
/// whether the name is one of a folder being swapped.
long writerOf(const std::string& name, const fs::path& place, bool& swapped)
{
    swapped = false;
    const std::string head = "." + place.filename().string() + TEMPORARY_INFIX;
    if (name.compare(0, head.size(), head) != 0)
        return 0;
    std::string rest = name.substr(head.size());
    if (rest.compare(0, std::strlen(KEPT_MARK), KEPT_MARK) == 0)
        return -1;
    if (rest.compare(0, std::strlen(SWAP_MARK), SWAP_MARK) == 0)
    {
        swapped = true;
        rest = rest.substr(std::strlen(SWAP_MARK));
    }
    const size_t dash = rest.find('-');
    long writer = 0;
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest[0] == '0' ||
        !SourceText::decimal(rest.substr(0, dash), false, writer) || rest.size() != dash + 13)
        return 0;
    return writer;
}

/// Removes `folder` and everything in it; folders without write permission
/// get it first, as the write took them along. False when something stays.
bool removeWhole(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error)
        return true;
    // No link is followed, the top one neither: it goes as a link, and
    // what it leads to keeps its mode.
    std::vector<fs::path> pending;
    if (fs::is_directory(fs::symlink_status(folder, error)))
        pending.push_back(folder);
    while (!pending.empty())
    {
        const fs::path next = pending.back();
        pending.pop_back();
        std::error_code denied;
        fs::permissions(next, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        denied);
        for (fs::directory_iterator it(next, error); !error && it != fs::directory_iterator();
             it.increment(error))
            if (fs::is_directory(it->symlink_status(error)))
                pending.push_back(it->path());
        error.clear();
    }
    fs::remove_all(folder, error);
    return !error;
}

/// The entries below `folder`, links not followed, each with its size and
/// time when it is a file; none when there is no folder.
Entries entriesOf(const fs::path& folder)
{
    Entries entries;
    if (!fs::is_directory(fs::symlink_status(folder)))
        return entries;
    for (fs::recursive_directory_iterator it(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const bool file = fs::is_regular_file(it->symlink_status());
        entries[it->path().lexically_relative(folder).generic_string()] =
            file ? std::make_pair(it->file_size(), it->last_write_time())
                 : std::make_pair(uintmax_t(0), fs::file_time_type());
    }
    return entries;
}

/// Whether `inner` is `outer` or lies below it.
bool within(const fs::path& inner, const fs::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end() && !o->empty(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

/// The entries that `before` and `after` do not hold alike, sorted.
std::vector<std::string> differing(const Entries& before, const Entries& after)
{
    std::set<std::string> names;
    for (const auto& entry : before)
    {
        auto other = after.find(entry.first);
        if (other == after.end() || other->second != entry.second)
            names.insert(entry.first);
    }
    for (const auto& entry : after)
        if (before.count(entry.first) == 0)
            names.insert(entry.first);
    return std::vector<std::string>(names.begin(), names.end());
}

/// The sorted entries `names` for a warning: the first few, then how many
/// more. What a named folder holds is not named again.
std::string listOf(const std::vector<std::string>& names)
{
    std::set<std::string> named;
    std::vector<std::string> shown;
    for (const std::string& name : names)
    {
        bool inNamed = false;
        for (fs::path p = fs::path(name).parent_path(); !p.empty() && !inNamed; p = p.parent_path())
            inNamed = named.count(p.generic_string()) != 0;
        if (inNamed)
            continue;
        named.insert(name);
        shown.push_back(name);
    }
    std::string text;
    for (size_t i = 0; i < shown.size() && i < LISTED_ENTRIES; ++i)
        text += (i == 0 ? "" : ", ") + shown[i];
    if (shown.size() > LISTED_ENTRIES)
        text += " and " + std::to_string(shown.size() - LISTED_ENTRIES) + " more";
    return text;
}

/// Whether the regular files `a` and `b` hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    if (fs::file_size(a) != fs::file_size(b))
        return false;
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    std::vector<char> bufferA(size_t(1) << 16);
    std::vector<char> bufferB(bufferA.size());
    while (inA && inB)
    {
        inA.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        inB.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (inA.gcount() != inB.gcount() ||
            !std::equal(bufferA.begin(), bufferA.begin() + inA.gcount(), bufferB.begin()))
            return false;
    }
    if (inA.bad() || inB.bad())
        fail(a.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return inA.eof() && inB.eof();
}

/// The entries of `folder`, a whole game folder that a write left beside
/// `place` as it swapped them, that would be lost with it, sorted: all but
/// the files of its own record as recorded, and what the folder at `place`
/// holds as well (the same file or bytes, a folder, a link to the same
/// target). Throws when it cannot be looked through.
std::vector<std::string> unaccountedIn(const fs::path& folder, const fs::path& place)
{
    FolderRecord record;
    try
    {
        const fs::path recordPath = folder / FolderRecord::FILE_NAME;
        record = FolderRecord::parse(readBounded(recordPath, FolderRecord::MAX_BYTES, "write_game's record"),
                                     recordPath.string());
    }
    catch (const lang::Exception&)
    {
        // None, or one that tells nothing: every file is compared.
    }
    const std::set<std::string> recordedFolders = record.folders();
    std::vector<std::string> unaccounted;
    for (fs::recursive_directory_iterator it(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (relative == FolderRecord::FILE_NAME)
            continue;
        const fs::file_status status = it->symlink_status();
        const fs::path current = place / relative;
        std::error_code missing;
        const fs::file_status currentStatus = fs::symlink_status(current, missing);
        bool accounted = false;
        if (fs::is_directory(status))
            accounted = recordedFolders.count(relative) != 0 || fs::is_directory(currentStatus);
        else if (fs::is_symlink(status))
            accounted =
                fs::is_symlink(currentStatus) && fs::read_symlink(it->path()) == fs::read_symlink(current);
        else if (fs::is_regular_file(status))
        {
            // Cheapest first: the same file, then one read, then two.
            const bool currentFile = fs::is_regular_file(currentStatus);
            const FolderRecord::File* written = record.find(relative);
            accounted = (currentFile && fs::equivalent(it->path(), current)) ||
                        (written && written->size == fs::file_size(it->path()) &&
                         written->sha1 == sha1Of(it->path())) ||
                        (currentFile && sameBytes(it->path(), current));
        }
        if (!accounted)
            unaccounted.push_back(relative);
    }
    std::sort(unaccounted.begin(), unaccounted.end());
    return unaccounted;
}

/// Moves `folder`, an earlier folder of `place`, to a name that no later
/// write removes; the name it has then.
fs::path keepAsEarlier(const fs::path& folder, const fs::path& place)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const fs::path kept = place.parent_path() / ("." + place.filename().string() + TEMPORARY_INFIX +
                                                     KEPT_MARK + FolderKeys::newKey().substr(0, 12));
        try
        {
            if (AtomicRename::moveIfAbsent(folder.string(), kept.string()))
                return kept;
        }
        catch (const lang::Exception&)
        {
            break;
        }
    }
    return folder;
}

fs::path canonicalFolder(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(name), error);
    if (error)
        fail(name + ": " + error.message());
    // "game/" names the folder "game", which the write puts beside its place.
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

/// Compiles the script without running it, so that a syntax error names
/// its file and line now rather than when the game starts.
void checkLua(const std::string& text, const std::string& name)
{
    if (!text.empty() && text[0] == '\x1b')
        fail(name + ": a precompiled chunk; the game loads Lua source text only");
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
    if (!state)
        fail(name + ": out of memory");
    const std::string chunkName = "@" + name;
    if (luaL_loadbuffer(state.get(), text.data(), text.size(), chunkName.c_str()) != 0)
        fail(lua_tostring(state.get(), -1));
}

/// The size of the PNG image `bytes` from `name`.
std::pair<int, int> imageSize(const std::string& bytes, const std::string& name)
{
    try
    {
        lang::Ptr<io::ByteArrayInputStream> in(
            new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
        img::ImageReader reader(in.get(), io::FileFormat::PNG);
        return {reader.getWidth(), reader.getHeight()};
    }
    catch (const lang::Exception& e)
    {
        fail(name + ": not a readable PNG image: " + e.what());
    }
}

/// The keys of the key file in the sources; a link to it is followed.
FolderKeys keysOfSources(const fs::path& keyFile)
{
    if (!fs::is_regular_file(fs::status(keyFile)))
        fail(keyFile.string() + ": not a file; the game's data keys are kept in it");
    return FolderKeys::parse(readFile(keyFile), keyFile.string());
}

/// The keys of a game folder's config.lua, read only as a bounded regular file.
FolderKeys keysOfFolder(const fs::path& config)
{
    return FolderKeys::fromConfig(
        readBounded(config, FolderKeys::MAX_CONFIG_BYTES, "a config.lua of write_game's"), config.string());
}

/// Refuses the config.lua `text` written from `settings` unless a later
/// write reads `keys` back from it, at `place`, within its bounds.
void checkConfig(const std::string& text, const FolderKeys& keys, const std::string& settings,
                 const std::string& place)
{
    if (text.size() > FolderKeys::MAX_CONFIG_BYTES)
        fail(settings + ": the config.lua written from it would take " + std::to_string(text.size()) +
             " bytes, more than a later write reads (" + std::to_string(FolderKeys::MAX_CONFIG_BYTES) +
             " bytes); shorten its entries");
    std::string fault;
    try
    {
        if (!FolderKeys::fromConfig(text, place).sameAs(keys))
            fault = "the data keys read back are others";
    }
    catch (const lang::Exception& e)
    {
        fault = e.what();
    }
    if (!fault.empty())
        fail(settings +
             ": the config.lua written from it would not give a later write its data keys: " + fault);
}

} // namespace

GameFolderWriter::GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder)
    : source(std::move(sourceFolder)), game(std::move(gameFolder)), effects(std::move(effectFolder))
{
}

void GameFolderWriter::write()
{
    outputs.clear();
    outputNames.clear();
    newKeysSaves.clear();
    if (!fs::is_directory(source))
        fail(source + ": not a folder of game sources");
    const fs::path sourcePath = canonicalFolder(source);
    const fs::path gamePath = canonicalFolder(game);
    if (within(gamePath, sourcePath) || within(sourcePath, gamePath))
        fail(game + ": the game folder and the source folder " + source + " must not hold each other");
    removeLeftovers(gamePath);
    readEarlier(gamePath);
    // Taken before anything is written, so that whatever changes after it
    // is seen when the earlier folder is to go.
    try
    {
        earlierEntries = entriesOf(gamePath);
    }
    catch (const fs::filesystem_error& e)
    {
        fail(e.what());
    }
    afterLookingThrough();

    const fs::path settingsPath = sourcePath / SETTINGS_FILE;
    if (!fs::is_regular_file(settingsPath))
        fail(settingsPath.string() + ": missing; the settings of the game (name, publisher, product, ...)");
    const GameSettings settings = GameSettings::parse(readFile(settingsPath), settingsPath.string());

    const fs::path keyFile = sourcePath / FolderKeys::FILE_NAME;
    // A save of the keys that an ended write left.
    io::AppDataOutputStream::removeTemporaries(sourcePath.string(), 0);
    bool keepKeys = false;
    bool madeKeys = false;
    const FolderKeys keys = keysOf(keyFile, gamePath, keepKeys, madeKeys);

    addSources(keys.scriptKey);
    addEffects(settings.get("shaderPath"));
    std::string config = settings.configText(keys.scriptKey, keys.saveKey);
    checkConfig(config, keys, settingsPath.string(), (gamePath / "config.lua").string());
    addOutput("config.lua", std::move(config), settingsPath.string());
    // Known now, as every file is: the sizes of copies as they were looked at.
    FolderRecord planned;
    for (const Output& output : outputs)
        planned.add(output.name, output.copiedFrom.empty() ? output.bytes.size() : output.size,
                    std::string(40, '0'));
    checkRecordSize(planned.text().size(), outputs.size(), game);
    commit(gamePath, entriesToKeep(gamePath), keepKeys ? &keys : nullptr, keyFile);
    if (madeKeys)
        newKeysSaves = settings.get("publisher") + "/" + settings.get("product");
}

bool GameFolderWriter::holdsOtherKeys() const
{
    if (!fs::is_directory(source))
        fail(source + ": not a folder of game sources");
    const fs::path keyFile = fs::path(source) / FolderKeys::FILE_NAME;
    const fs::path config = fs::path(game) / "config.lua";
    if (!fs::exists(fs::symlink_status(keyFile)) || !fs::exists(fs::symlink_status(config)))
        return false;
    return !keysOfSources(keyFile).sameAs(keysOfFolder(config));
}

void GameFolderWriter::interrupt()
{
    interrupted = 1;
}

void GameFolderWriter::removeLeftovers(const fs::path& place) const
{
    // Listed first: a folder kept below is not named twice.
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(place.parent_path(), error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path());
    for (const fs::path& path : names)
    {
        bool swapped = false;
        const long writer = writerOf(path.filename().string(), place, swapped);
        if (writer < 0)
            LANG_LOG_WARNING("%s: the earlier folder of %s, kept as it changed while a write went on; take "
                             "what you need from it and remove it\n",
                             path.string().c_str(), game.c_str());
        if (writer <= 0 || !io::AppDataOutputStream::writerHasEnded(writer))
            continue;
        // A writer that ended between the swap and its look at the earlier
        // folder left that folder here, with what changed meanwhile.
        if (swapped && fs::is_directory(fs::symlink_status(path, error)))
        {
            std::string changes;
            try
            {
                changes = listOf(unaccountedIn(path, place));
            }
            catch (const fs::filesystem_error& e)
            {
                changes = e.what();
            }
            catch (const lang::Exception& e)
            {
                changes = e.what();
            }
            if (!changes.empty())
            {
                LANG_LOG_WARNING(
                    "%s: left by a write of %s that ended as it put the new folder in place, and "
                    "holds what the game folder does not (%s); kept as %s\n",
                    path.string().c_str(), game.c_str(), changes.c_str(),
                    keepAsEarlier(path, place).string().c_str());
                continue;
            }
        }
        if (!removeWhole(path))
            LANG_LOG_WARNING("%s: left by a write that ended and cannot be removed\n", path.string().c_str());
    }
}

void GameFolderWriter::readEarlier(const fs::path& gamePath)
{
    record = FolderRecord();
    const fs::file_status status = fs::symlink_status(gamePath);
    const std::string wanted = "; give a new or empty folder, or one that write_game wrote";
    if (!fs::exists(status))
    {
        earlier = Earlier::NOTHING;
        return;
    }
    if (!fs::is_directory(status))
        fail(game + ": not a folder" + wanted);
    if (fs::is_empty(gamePath))
    {
        earlier = Earlier::EMPTY_FOLDER;
        return;
    }
    const fs::path recordPath = gamePath / FolderRecord::FILE_NAME;
    if (fs::is_regular_file(fs::symlink_status(recordPath)))
    {
        earlier = Earlier::RECORDED;
        record = FolderRecord::parse(readBounded(recordPath, FolderRecord::MAX_BYTES, "write_game's record"),
                                     recordPath.string());
        return;
    }
    const fs::path config = gamePath / "config.lua";
    if (fs::is_regular_file(fs::symlink_status(config)))
    {
        const std::string text =
            readBounded(config, FolderKeys::MAX_CONFIG_BYTES, "a config.lua of write_game's");
        if (text.substr(0, text.find('\n')) == UNRECORDED_HEAD)
        {
            earlier = Earlier::UNRECORDED;
            return;
        }
    }
    // A wrong argument must not fill another folder with game files, nor
    // replace its config.lua.
    fail(game + ": holds files but no " + FolderRecord::FILE_NAME + " of write_game's" + wanted);
}

FolderKeys GameFolderWriter::keysOf(const fs::path& keyFile, const fs::path& gamePath, bool& keep,
                                    bool& made) const
{
    keep = false;
    made = false;
    const fs::path config = gamePath / "config.lua";
    const bool folderKeys = (earlier == Earlier::RECORDED || earlier == Earlier::UNRECORDED) &&
                            fs::exists(fs::symlink_status(config));
    if (fs::exists(fs::symlink_status(keyFile)))
    {
        const FolderKeys keys = keysOfSources(keyFile);
        // Its players' saves read with the folder's keys only.
        if (folderKeys && !keys.sameAs(keysOfFolder(config)))
            fail(config.string() + ": holds other data keys than " + keyFile.string() +
                 ", and the saves of the game written there read with its own only; write into another "
                 "folder, or put the scriptDataKey and saveDataKey of this config.lua in " +
                 keyFile.string());
        return keys;
    }
    keep = true;
    // A folder written before the keys were kept with the sources: its keys
    // read its players' saves, so they become the game's.
    if (folderKeys)
        return keysOfFolder(config);
    made = true;
    return FolderKeys::made();
}

void GameFolderWriter::addSources(const std::string& scriptKey)
{
    const fs::path root = canonicalFolder(source);
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink);
    for (; it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path().filename().string()[0] == '.')
        {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        // A key file that another write is saving.
        if (it->is_regular_file() &&
            !io::AppDataOutputStream::isTemporaryName(it->path().filename().string()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files)
    {
        const std::string relative = file.lexically_relative(root).generic_string();
        const std::string shown = file.string();
        if (relative == SETTINGS_FILE || relative == FolderKeys::FILE_NAME)
            continue;
        if (relative == "config.lua")
            fail(shown + ": config.lua is written from " + SETTINGS_FILE + "; put the settings there");
        if (!hasSuffix(relative, ".lua") && !hasSuffix(relative, ".frames"))
        {
            addCopy(relative, shown);
            continue;
        }
        std::string target = relative;
        std::string bytes = readFile(file);
        if (hasSuffix(relative, ".lua"))
        {
            checkLua(bytes, shown);
            bytes = FolderKeys::encrypt(scriptKey, bytes);
        }
        else if (hasSuffix(relative, ".frames"))
        {
            fs::path image = file;
            image.replace_extension(".png");
            if (!fs::is_regular_file(image))
                fail(shown + ": its image " + image.string() + " is missing");
            const std::pair<int, int> size = imageSize(readFile(image), image.string());
            const std::vector<Frame> frames = FrameList::parse(bytes, shown, size.first, size.second);
            bytes = std::string();
            const ContainerWriter::Bytes sheet =
                ContainerWriter::spriteSheet(image.filename().string(), frames);
            bytes.assign(sheet.begin(), sheet.end());
            target = fs::path(relative).replace_extension(".dat").generic_string();
        }
        addOutput(target, std::move(bytes), shown);
    }
}

void GameFolderWriter::addEffects(const std::string& shaderPath)
{
    if (!fs::is_directory(effects))
        fail(effects + ": not a folder of effect files");
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(effects))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    if (files.empty())
        fail(effects + ": holds no effect files");
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        addCopy((fs::path(shaderPath) / "gl" / file.filename()).generic_string(), file.string());
}

void GameFolderWriter::addOutput(const std::string& target, std::string bytes, const std::string& from)
{
    Output output;
    output.name = outputName(target, from);
    output.bytes = std::move(bytes);
    outputs.push_back(std::move(output));
}

void GameFolderWriter::addCopy(const std::string& target, const std::string& file)
{
    Output output;
    output.name = outputName(target, file);
    output.copiedFrom = file;
    output.size = FileCopy::look(file);
    outputs.push_back(std::move(output));
}

std::string GameFolderWriter::outputName(const std::string& target, const std::string& from)
{
    // Every name stays inside the game folder whatever the settings hold.
    const fs::path normal = fs::path(target).lexically_normal();
    const std::string name = normal.generic_string();
    if (normal.empty() || !normal.is_relative() || *normal.begin() == ".." || name.back() == '/')
        fail(from + ": " + target + " lies outside the game folder");
    if (*normal.begin() == FolderRecord::FILE_NAME)
        fail(from + ": " + name + " would take the place of write_game's record");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            fail(from + ": a control byte in the name " + name);
    if (!outputNames.insert(name).second)
        fail(from + ": " + name + " is written from another source as well");
    return name;
}

std::vector<std::string> GameFolderWriter::entriesToKeep(const fs::path& gamePath) const
{
    std::vector<std::string> kept;
    if (earlier != Earlier::RECORDED && earlier != Earlier::UNRECORDED)
        return kept;
    std::set<std::string> keptFolders;
    std::set<std::string> folders;
    for (const Output& output : outputs)
        for (fs::path p = fs::path(output.name).parent_path(); !p.empty(); p = p.parent_path())
            folders.insert(p.generic_string());
    auto refuse = [&](const std::string& relative)
    {
        fail(game + ": " + relative + " was not written by write_game or changed since; move it into the " +
             "sources or away");
    };
    try
    {
        for (fs::recursive_directory_iterator it(gamePath); it != fs::recursive_directory_iterator(); ++it)
        {
            const std::string relative = it->path().lexically_relative(gamePath).generic_string();
            if (relative == FolderRecord::FILE_NAME)
                continue;
            const fs::file_status status = it->symlink_status();
            const bool output = outputNames.count(relative) != 0;
            if (fs::is_directory(status))
            {
                if (output)
                    refuse(relative);
                if (folders.count(relative) == 0)
                {
                    kept.push_back(relative);
                    keptFolders.insert(relative);
                }
                continue;
            }
            if (fs::is_regular_file(status))
            {
                // Without a record, the files at the places of this write's
                // are taken for those of the earlier one.
                if (earlier == Earlier::UNRECORDED && output)
                    continue;
                const FolderRecord::File* written = record.find(relative);
                if (written && written->size == fs::file_size(it->path()) &&
                    written->sha1 == sha1Of(it->path()))
                    continue;
            }
            if (output || folders.count(relative) != 0)
                refuse(relative);
            if (!fs::is_regular_file(status) && !fs::is_symlink(status))
                fail(game + ": " + relative + " is neither a file, a folder nor a link; move it away");
            kept.push_back(relative);
        }
    }
    catch (const fs::filesystem_error& e)
    {
        fail(e.what());
    }
    // The earlier write's folders go with the last of their files; children
    // come after their parents, so from the end a folder is seen last.
    const std::set<std::string> recorded = record.folders();
    std::set<std::string> holding;
    std::vector<std::string> staying;
    for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry)
    {
        if (keptFolders.count(*entry) != 0 && recorded.count(*entry) != 0 && holding.count(*entry) == 0)
            continue;
        for (fs::path p = fs::path(*entry).parent_path(); !p.empty(); p = p.parent_path())
            holding.insert(p.generic_string());
        staying.push_back(*entry);
    }
    return std::vector<std::string>(staying.rbegin(), staying.rend());
}

void GameFolderWriter::commit(const fs::path& gamePath, const std::vector<std::string>& kept,
                              const FolderKeys* newKeys, const fs::path& keyFile)
{
    const fs::path parent = gamePath.parent_path();
    fs::path staging;
    try
    {
        stopIfInterrupted();
        fs::create_directories(parent);
        staging = temporaryFor(gamePath);
        if (!fs::create_directory(staging))
            fail(staging.string() + ": is there already");
    }
    catch (const fs::filesystem_error& e)
    {
        fail(e.what());
    }
    try
    {
        std::set<fs::path> folders = {staging};
        FolderRecord written;
        for (const Output& output : outputs)
        {
            stopIfInterrupted();
            const fs::path path = (staging / output.name).lexically_normal();
            if (!within(path, staging) || path == staging)
                fail(output.name + ": lies outside the game folder");
            for (fs::path p = path.parent_path(); p != staging && folders.insert(p).second;
                 p = p.parent_path())
                fs::create_directories(p);
            if (output.copiedFrom.empty())
            {
                writeFile(path, output.bytes);
                written.add(output.name, output.bytes);
            }
            else
            {
                // Recorded as written, whatever the source became since it was looked at.
                const FolderRecord::File copied =
                    FileCopy::copy(output.copiedFrom, path.string(), stopIfInterrupted);
                written.add(output.name, copied.size, copied.sha1);
            }
            AtomicRename::sync(path.string());
        }
        std::vector<std::pair<fs::path, fs::perms>> modes;
        for (const std::string& relative : kept)
        {
            stopIfInterrupted();
            const fs::path from = gamePath / relative;
            const fs::path to = staging / relative;
            const fs::file_status status = fs::symlink_status(from);
            if (fs::is_directory(status))
            {
                fs::create_directory(to);
                modes.emplace_back(to, status.permissions());
                folders.insert(to);
            }
            else if (fs::is_symlink(status))
                fs::copy_symlink(from, to);
            else
            {
                // Linked, it comes along as itself: times, mode, other links.
                std::error_code unlinkable;
                fs::create_hard_link(from, to, unlinkable);
                if (unlinkable)
                {
                    fs::copy_file(from, to);
                    fs::last_write_time(to, fs::last_write_time(from));
                    AtomicRename::sync(to.string());
                }
            }
        }
        // A source that grew since it was looked at may still take the record past its bound.
        const std::string recordText = written.text();
        checkRecordSize(recordText.size(), outputs.size(), game);
        const fs::path recordPath = staging / FolderRecord::FILE_NAME;
        writeFile(recordPath, recordText);
        AtomicRename::sync(recordPath.string());
        for (const fs::path& folder : folders)
            AtomicRename::sync(folder.string());
        // Children first: a folder without write permission gets its mode
        // once everything in it came along.
        for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode)
            fs::permissions(mode->first, mode->second);

        beforePutInPlace();
        stopIfInterrupted();
        // The sources hold the keys before any game folder does.
        if (newKeys)
            keepKeys(*newKeys, keyFile);
        stopIfInterrupted();
        if (earlier == Earlier::NOTHING)
        {
            if (!AtomicRename::moveIfAbsent(staging.string(), gamePath.string()))
                fail(game + ": appeared while the game was written; write it again");
        }
        else
        {
            // Under a name of its own, so that the earlier folder, swapped
            // out to it, is looked through even when this process ends now.
            const fs::path swapping = temporaryFor(gamePath, SWAP_MARK);
            if (!AtomicRename::moveIfAbsent(staging.string(), swapping.string()))
                fail(swapping.string() + ": is there already");
            staging = swapping;
            fs::permissions(staging, fs::status(gamePath).permissions());
            AtomicRename::exchange(staging.string(), gamePath.string());
        }
    }
    catch (const fs::filesystem_error& e)
    {
        removeWhole(staging);
        fail(e.what());
    }
    catch (...)
    {
        removeWhole(staging);
        throw;
    }
    afterPutInPlace();
    // The staging name now holds the earlier folder, if any; the write is
    // done. Something that a running game or the user put there while it
    // was written has not come along, so then the earlier folder stays,
    // under a name that no later write removes.
    std::string changes;
    try
    {
        changes = listOf(differing(earlierEntries, entriesOf(staging)));
    }
    catch (const fs::filesystem_error& e)
    {
        changes = e.what();
    }
    if (changes.empty())
    {
        if (!removeWhole(staging))
            LANG_LOG_WARNING("%s: the earlier folder of %s cannot be removed; a later write removes it\n",
                             staging.string().c_str(), game.c_str());
    }
    else
        LANG_LOG_WARNING("%s changed while the game was written (%s); the earlier folder is kept as %s\n",
                         game.c_str(), changes.c_str(), keepAsEarlier(staging, gamePath).string().c_str());
    try
    {
        AtomicRename::sync(parent.string());
    }
    catch (const lang::Exception&)
    {
    }
}

void GameFolderWriter::keepKeys(const FolderKeys& keys, const fs::path& keyFile) const
{
    bool moved = false;
    try
    {
        io::ReplacingFileOutputStream out(keyFile.string());
        const std::string text = keys.fileText();
        if (out.write(text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size()))
            throw io::IOException(lang::Format("Failed to write {0}", keyFile.string()));
        moved = out.closeIfFree();
    }
    catch (const io::IOException& e)
    {
        fail(keyFile.string() + ": the game's data keys cannot be kept with its sources: " + e.what());
    }
    if (!moved)
        fail(keyFile.string() + ": appeared while the game was written; write it again");
}

} // namespace writegame
