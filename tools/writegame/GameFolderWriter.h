#pragma once

#include "writegame/FolderEntries.h"
#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"
#include "writegame/GameOutputs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace writegame
{

class WriteLeftovers;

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
/// written over, and never with other keys than its config.lua holds. Every
/// source is checked first (scripts and frames read, copied files opened;
/// these are copied in pieces later, whatever their size); then the folder
/// is written whole
/// beside its place, under a name that carries this process's id, and
/// swapped in, in one step, so that a fault leaves the old folder as it
/// was, and files no longer made from the sources go. Files that
/// write_game did not write, or that changed since, come along into the
/// new folder as themselves (linked where the file system allows); where
/// the new folder has a file of its own the write is refused instead. An
/// earlier folder without a record counts its files at the places of the
/// new write as written by it.
///
/// What an ended writer left beside the folder goes at the next write,
/// but for an earlier folder that it had swapped out and that holds what
/// the game folder does not: that one is kept. An earlier folder kept
/// because it changed during a write is named by a warning, with what
/// changed, and then at every write until it is gone. An earlier folder
/// that a running game holds stays, unnamed, until the game has ended.
class GameFolderWriter
{
public:
    /// The name of the settings file in the source folder.
    static const char* const SETTINGS_FILE;

    GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder);

    virtual ~GameFolderWriter() = default;

    /// Throws lang::Exception naming the file (and line or entry) at fault.
    void write();

    /// Where the saves that the keys made by the last write read:
    /// "<publisher>/<product>" below the data folder; empty when it made none.
    const std::string& savesOfNewKeys() const { return newKeysSaves; }

    /// Whether the last write took the keys of the game folder's earlier
    /// config.lua into the sources' key file, which had none: other sources
    /// may have written that folder.
    bool tookEarlierKeys() const { return earlierKeysTaken; }

    /// Whether the game folder's config.lua sets other keys than the key
    /// file of the sources, each read as a write reads it: the keys that
    /// keep a write out of that folder. False when either file is missing.
    /// Writes nothing; throws lang::Exception naming a file that cannot be
    /// read.
    bool holdsOtherKeys() const;

    /// Stops every write at its next step, removing what it began: a failed
    /// write then. A write whose new folder is being put in place goes on
    /// to its end. Safe in a signal handler.
    static void interrupt();

protected:
    /// Called once the earlier folder was looked through, before any source is read.
    virtual void afterLookingThrough() {}
    /// Called once the new folder is whole, just before it is put in place.
    virtual void beforePutInPlace() {}
    /// Called once the new folder is in place, before the earlier one is
    /// looked at.
    virtual void afterPutInPlace() {}

private:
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
    /// The game's keys; `keep` tells whether the sources have no key file yet.
    FolderKeys keysOf(const std::filesystem::path& keyFile, const std::filesystem::path& gamePath, bool& keep,
                      bool& made) const;
    /// The entries of the earlier folder to take along, parents first.
    std::vector<std::string> entriesToKeep(const std::filesystem::path& gamePath) const;
    void commit(const std::filesystem::path& gamePath, WriteLeftovers& leftovers,
                const std::vector<std::string>& kept, const FolderKeys* newKeys,
                const std::filesystem::path& keyFile);
    /// Writes the key file into the sources, never over one that is there.
    void keepKeys(const FolderKeys& keys, const std::filesystem::path& keyFile) const;

    std::string source;
    std::string game;
    std::string effects;
    GameOutputs outputs;
    Earlier earlier = Earlier::NOTHING;
    std::string newKeysSaves;
    bool earlierKeysTaken = false;
    FolderRecord record;
    /// Every entry of the earlier folder when it was looked through, with
    /// the size and time of each file: what the write may remove.
    FolderEntries earlierEntries;
};

} // namespace writegame
