#include "writegame/GameFolderWriter.h"

#include "writegame/AtomicRename.h"
#include "writegame/FolderFiles.h"
#include "writegame/FolderLock.h"
#include "writegame/GameSettings.h"
#include "writegame/PrintableText.h"
#include "writegame/StagedFolder.h"
#include "writegame/SwappedFolderLock.h"
#include "writegame/WriteLeftovers.h"
#include "writegame/WriteStop.h"

#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
#include "io/ReplacingFileOutputStream.h"
#include "lang/Exception.h"
#include "lang/Log.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace writegame
{

const char* const GameFolderWriter::SETTINGS_FILE = "game.txt";

namespace
{

using Files = FolderFiles;

/// The first line of config.lua as write_game wrote it before it kept a record.
const char* const UNRECORDED_HEAD =
    "-- Written by write_game; written again, the folder keeps its data keys.";
fs::path canonicalFolder(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(name), error);
    if (error)
        Files::fail(name + ": " + error.message());
    // "game/" names the folder "game", which the write puts beside its place.
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

/// Refuses `source` unless it names a folder, a link to one followed.
void checkSources(const std::string& source)
{
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (fs::is_directory(status))
        return;
    if (!fs::exists(status) && (!error || error == std::errc::no_such_file_or_directory))
        Files::fail(source + ": missing; name the folder of the game's sources");
    Files::fail(source + ": not a folder of game sources" + (error ? " (" + error.message() + ")" : ""));
}

/// The keys of the key file in the sources; a link to it is followed.
FolderKeys keysOfSources(const fs::path& keyFile)
{
    if (!fs::is_regular_file(fs::status(keyFile)))
        Files::fail(keyFile.string() + ": not a file; the game's data keys are kept in it");
    return FolderKeys::parse(Files::readSource(keyFile, FolderKeys::MAX_FILE_BYTES, "a key file"),
                             keyFile.string());
}

/// The keys of a game folder's config.lua, read only as a bounded regular file.
FolderKeys keysOfFolder(const fs::path& config)
{
    return FolderKeys::fromConfig(
        Files::readBounded(config, FolderKeys::MAX_CONFIG_BYTES, "a config.lua of write_game's"),
        config.string());
}

/// Refuses the config.lua `text` written from `settings` unless a later
/// write reads `keys` back from it, at `place`, within its bounds.
void checkConfig(const std::string& text, const FolderKeys& keys, const std::string& settings,
                 const std::string& place)
{
    if (text.size() > FolderKeys::MAX_CONFIG_BYTES)
        Files::fail(settings + ": the config.lua written from it would take " + std::to_string(text.size()) +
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
        Files::fail(settings +
                    ": the config.lua written from it would not give a later write its data keys: " + fault);
}

/// Makes the names beside the game folder last; the write is done whatever
/// the sync reports.
void syncParent(const fs::path& gamePath)
{
    try
    {
        AtomicRename::sync(gamePath.parent_path().string());
    }
    catch (const lang::Exception&)
    {
    }
}

} // namespace

GameFolderWriter::GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder)
    : source(std::move(sourceFolder)), game(std::move(gameFolder)), effects(std::move(effectFolder))
{
}

void GameFolderWriter::write()
{
    outputs = GameOutputs();
    newKeysSaves.clear();
    earlierKeysTaken = false;
    checkSources(source);
    const fs::path sourcePath = canonicalFolder(source);
    const fs::path gamePath = canonicalFolder(game);
    if (Files::within(gamePath, sourcePath) || Files::within(sourcePath, gamePath))
        Files::fail(game + ": the game folder and the source folder " + source + " must not hold each other");
    // Writes of one folder take turns: one that began later would find the
    // earlier's new folder changed under it.
    FolderLock turn(
        gamePath, game,
        [&]
        {
            std::fprintf(stderr, "write_game: %s: waiting for another write beside it to end\n",
                         PrintableText::of(game).c_str());
        },
        WriteStop::check);
    WriteLeftovers leftovers(gamePath, game, turn);
    leftovers.removeEnded();
    readEarlier(gamePath);
    // Taken before anything is written, so that whatever changes after it
    // is seen when the earlier folder is to go.
    try
    {
        earlierEntries = FolderEntries::of(gamePath);
    }
    catch (const fs::filesystem_error& e)
    {
        Files::fail(e.what());
    }
    afterLookingThrough();

    const fs::path settingsPath = sourcePath / SETTINGS_FILE;
    if (!fs::is_regular_file(settingsPath))
        Files::fail(settingsPath.string() +
                    ": missing; the settings of the game (name, publisher, product, ...)");
    const GameSettings settings = GameSettings::parse(
        Files::readSource(settingsPath, GameSettings::MAX_FILE_BYTES, "the settings of a game"),
        settingsPath.string());

    const fs::path keyFile = sourcePath / FolderKeys::FILE_NAME;
    // A save of the keys that an ended write left.
    io::AppDataOutputStream::removeTemporaries(sourcePath.string(), 0);
    bool keepKeys = false;
    bool madeKeys = false;
    const FolderKeys keys = keysOf(keyFile, gamePath, keepKeys, madeKeys);

    outputs.addSources(sourcePath.string(), SETTINGS_FILE, keys.scriptKey);
    outputs.addEffects(effects, settings.get("shaderPath"));
    std::string config = settings.configText(keys.scriptKey, keys.saveKey);
    checkConfig(config, keys, settingsPath.string(), (gamePath / "config.lua").string());
    outputs.add("config.lua", std::move(config), settingsPath.string());
    const std::vector<std::string> kept = entriesToKeep(gamePath);
    // Files of others' that come along hold their folders as written ones do.
    std::set<std::string> keptFiles;
    for (const std::string& entry : kept)
    {
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(gamePath / entry, error)))
            keptFiles.insert(entry);
    }
    for (const std::string& warning : settings.checkFolders(
             [&](const std::string& folder)
             { return outputs.holdsFolder(folder) || GameOutputs::holdsFolder(keptFiles, folder); }))
        LANG_LOG_WARNING("%s\n", warning.c_str());
    // Known now, as every file is: the sizes of copies as they were looked at.
    FolderRecord planned;
    for (const GameOutputs::Output& output : outputs.list())
        planned.add(output.name, output.copiedFrom.empty() ? output.bytes.size() : output.size,
                    std::string(40, '0'));
    StagedFolder::checkRecordSize(planned.text().size(), outputs.list().size(), game);
    commit(gamePath, leftovers, kept, keepKeys ? &keys : nullptr, keyFile);
    if (madeKeys)
        newKeysSaves = settings.get("publisher") + "/" + settings.get("product");
    // Kept with the sources but not made: those of the earlier config.lua.
    earlierKeysTaken = keepKeys && !madeKeys;
}

bool GameFolderWriter::holdsOtherKeys() const
{
    checkSources(source);
    const fs::path keyFile = fs::path(source) / FolderKeys::FILE_NAME;
    const fs::path config = fs::path(game) / "config.lua";
    if (!fs::exists(fs::symlink_status(keyFile)) || !fs::exists(fs::symlink_status(config)))
        return false;
    return !keysOfSources(keyFile).sameAs(keysOfFolder(config));
}

void GameFolderWriter::interrupt()
{
    WriteStop::request();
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
        Files::fail(game + ": not a folder" + wanted);
    if (fs::is_empty(gamePath))
    {
        earlier = Earlier::EMPTY_FOLDER;
        return;
    }
    const fs::path recordPath = gamePath / FolderRecord::FILE_NAME;
    if (fs::is_regular_file(fs::symlink_status(recordPath)))
    {
        earlier = Earlier::RECORDED;
        record = FolderRecord::parse(
            Files::readBounded(recordPath, FolderRecord::MAX_BYTES, "write_game's record"),
            recordPath.string());
        return;
    }
    const fs::path config = gamePath / "config.lua";
    if (fs::is_regular_file(fs::symlink_status(config)))
    {
        const std::string text =
            Files::readBounded(config, FolderKeys::MAX_CONFIG_BYTES, "a config.lua of write_game's");
        if (text.substr(0, text.find('\n')) == UNRECORDED_HEAD)
        {
            earlier = Earlier::UNRECORDED;
            return;
        }
    }
    // A wrong argument must not fill another folder with game files, nor
    // replace its config.lua.
    Files::fail(game + ": holds files but no " + FolderRecord::FILE_NAME + " of write_game's" + wanted);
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
            Files::fail(
                config.string() + ": holds other data keys than " + keyFile.string() +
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

std::vector<std::string> GameFolderWriter::entriesToKeep(const fs::path& gamePath) const
{
    std::vector<std::string> kept;
    if (earlier != Earlier::RECORDED && earlier != Earlier::UNRECORDED)
        return kept;
    std::set<std::string> keptFolders;
    std::set<std::string> folders;
    for (const GameOutputs::Output& output : outputs.list())
        for (fs::path p = fs::path(output.name).parent_path(); !p.empty(); p = p.parent_path())
            folders.insert(p.generic_string());
    auto refuse = [&](const std::string& relative)
    {
        // The record tells a file of others' from one of write_game's that changed.
        if (record.find(relative))
            Files::fail(game + ": " + relative +
                        " changed since write_game wrote it; move it away or remove it, and the write writes "
                        "it again");
        Files::fail(game + ": " + relative +
                    " was not written by write_game or changed since; move it into the " + "sources or away");
    };
    const std::string otherwise = Files::OUT_OF_GAME_FOLDER;
    try
    {
        for (auto it = Files::lookThrough(gamePath, fs::directory_options::none, otherwise);
             it != fs::recursive_directory_iterator(); Files::next(it, otherwise))
        {
            const std::string relative = it->path().lexically_relative(gamePath).generic_string();
            if (relative == FolderRecord::FILE_NAME)
                continue;
            std::error_code error;
            const fs::file_status status = Files::statusOf(*it, false, error, otherwise);
            if (error)
                throw fs::filesystem_error("symlink_status", it->path(), error);
            const bool output = outputs.holds(relative);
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
                    written->sha1 == Files::sha1Of(it->path()))
                    continue;
            }
            if (output || folders.count(relative) != 0)
                refuse(relative);
            if (!fs::is_regular_file(status) && !fs::is_symlink(status))
                Files::fail(game + ": " + relative + " is neither a file, a folder nor a link; move it away");
            kept.push_back(relative);
        }
    }
    catch (const fs::filesystem_error& e)
    {
        Files::fail(e.what());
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

void GameFolderWriter::commit(const fs::path& gamePath, WriteLeftovers& leftovers,
                              const std::vector<std::string>& kept, const FolderKeys* newKeys,
                              const fs::path& keyFile)
{
    StagedFolder staged(leftovers, gamePath, game);
    try
    {
        staged.write(outputs, kept);
        beforePutInPlace();
        WriteStop::check();
        // The sources hold the keys before any game folder does.
        if (newKeys)
            keepKeys(*newKeys, keyFile);
        WriteStop::check();
        staged.putInPlace(earlier != Earlier::NOTHING);
    }
    catch (const fs::filesystem_error& e)
    {
        staged.remove();
        Files::fail(e.what());
    }
    catch (...)
    {
        staged.remove();
        throw;
    }
    afterPutInPlace();
    // The staging name now holds the earlier folder, if any; the write is
    // done. A game running in it keeps it until it ends: a later write
    // judges it then.
    const SwappedFolderLock claim(staged.path());
    if (claim.heldByGame())
    {
        leftovers.leaveHeld(staged.path());
        syncParent(gamePath);
        return;
    }
    // What the user, or a game that could not hold its folder, put there
    // while it was written has not come along: then the earlier folder
    // stays, under a name that no later write removes.
    std::string lost;
    try
    {
        if (!earlierEntries.differingFrom(FolderEntries::of(staged.path())).empty())
            lost = FolderEntries::listOf(leftovers.unaccountedIn(staged.path()));
    }
    catch (const fs::filesystem_error& e)
    {
        lost = e.what();
    }
    catch (const lang::Exception& e)
    {
        // Stopped while it was looked through: the next write looks again.
        if (WriteStop::requested())
        {
            LANG_LOG_WARNING("%s: the earlier folder of %s, left as the write was stopped; the next write "
                             "removes it unless it holds what the game folder does not\n",
                             staged.path().string().c_str(), game.c_str());
            return;
        }
        lost = e.what();
    }
    if (lost.empty())
    {
        if (!staged.remove())
            LANG_LOG_WARNING("%s: the earlier folder of %s cannot be removed; a later write removes it\n",
                             staged.path().string().c_str(), game.c_str());
    }
    else
        LANG_LOG_WARNING(
            "%s changed while the game was written; the earlier folder holds what the new one does "
            "not (%s) and is kept as %s\n",
            game.c_str(), lost.c_str(), leftovers.keepAsEarlier(staged.path()).string().c_str());
    syncParent(gamePath);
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
        Files::fail(keyFile.string() + ": the game's data keys cannot be kept with its sources: " + e.what());
    }
    if (!moved)
        Files::fail(keyFile.string() + ": appeared while the game was written; write it again");
}

} // namespace writegame
