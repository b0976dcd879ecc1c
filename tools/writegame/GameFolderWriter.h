#pragma once

#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace writegame
{

/// Writes a runnable game folder from a folder of plain sources:
///   game.txt          the settings (GameSettings) -> config.lua with the
///                     game's data keys
///   game.keys         the data keys (FolderKeys), made on the first write
///                     and kept there for every later one; not copied
///   *.lua             scripts and levels, encrypted with the script key
///   <sheet>.frames    the frames (FrameList) of <sheet>.png beside it ->
///                     the sprite container <sheet>.dat
///   anything else     copied as it is (images, sounds, fonts)
/// and the effect files of `effectFolder` in <shaderPath>/gl. Names starting
/// with '.' are skipped.
///
/// Only a new or empty folder, or one that write_game wrote (its
/// FolderRecord, or the first line of an earlier write's config.lua), is
/// written over. Every source is read and checked first; then the folder is
/// written whole beside its place and swapped in, in one step, so that a
/// fault leaves the old folder as it was, and files no longer made from the
/// sources go. Files that write_game did not write, or that changed since,
/// come along into the new folder; where the new folder has a file of its
/// own (or, for an earlier write without a record, anywhere) the write is
/// refused instead.
class GameFolderWriter
{
public:
    /// The name of the settings file in the source folder.
    static const char* const SETTINGS_FILE;

    GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder);

    virtual ~GameFolderWriter() = default;

    /// Throws lang::Exception naming the file (and line or entry) at fault.
    void write();

protected:
    /// Called once the new folder is whole, just before it is put in place.
    virtual void beforePutInPlace() {}

private:
    using Output = std::pair<std::string, std::string>;

    /// What is at the game folder's place before the write.
    enum class Earlier
    {
        NOTHING,
        EMPTY_FOLDER,
        /// A folder with write_game's record.
        RECORDED,
        /// A folder that write_game wrote before it kept a record.
        UNRECORDED,
    };

    void readEarlier(const std::filesystem::path& gamePath);
    /// The game's keys; `made` tells whether the sources have no key file yet.
    FolderKeys keysOf(const std::filesystem::path& keyFile, const std::filesystem::path& gamePath,
                      bool& made) const;
    void addSources(const std::string& scriptKey);
    void addEffects(const std::string& shaderPath);
    /// Adds the file at `target` (relative to the game folder); `from` names
    /// its source in faults.
    void addOutput(const std::string& target, std::string bytes, const std::string& from);
    /// The entries of the earlier folder to take along, parents first.
    std::vector<std::string> entriesToKeep(const std::filesystem::path& gamePath) const;
    void commit(const std::filesystem::path& gamePath, const std::vector<std::string>& kept,
                const FolderKeys* newKeys, const std::filesystem::path& keyFile);
    /// Writes the key file into the sources, never over one that is there.
    void keepKeys(const FolderKeys& keys, const std::filesystem::path& keyFile) const;

    std::string source;
    std::string game;
    std::string effects;
    /// Path relative to the game folder, bytes.
    std::vector<Output> outputs;
    std::set<std::string> outputNames;
    Earlier earlier = Earlier::NOTHING;
    FolderRecord record;
    /// Every entry of the earlier folder when it was looked through, with
    /// the size and time of each file: what the write may remove.
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> earlierEntries;
};

} // namespace writegame
