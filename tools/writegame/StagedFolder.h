#pragma once

#include "writegame/GameOutputs.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace writegame
{

class WriteLeftovers;

/// The new game folder, written whole beside its place under a temporary
/// name and synced, then put in place in one step: moved there when
/// nothing is, or swapped with the earlier folder, which then holds the
/// temporary name.
class StagedFolder
{
public:
    /// Refuses a record text of `size` bytes for `files` files that a later
    /// write would not read; `game` names the folder.
    static void checkRecordSize(size_t size, size_t files, const std::string& game);

    /// Makes the empty folder beside `place`. Throws lang::Exception.
    StagedFolder(WriteLeftovers& leftovers, std::filesystem::path place, std::string game);

    /// Writes `outputs` with their record, and takes along the entries
    /// `kept` of the folder at the place, parents first: files as
    /// themselves (hard-linked where the file system allows), folders with
    /// their modes, links as links. Stops between files when asked to.
    void write(const GameOutputs& outputs, const std::vector<std::string>& kept);

    /// Puts the folder in place: moved there, or swapped with the earlier
    /// folder when `swap`, which then lies at path().
    void putInPlace(bool swap);

    /// Where the new folder is before it is put in place, the earlier one after.
    const std::filesystem::path& path() const { return staging; }

    /// Removes the folder at path(); false when something stays.
    bool remove() const;

private:
    WriteLeftovers& leftovers;
    std::filesystem::path place;
    std::string game;
    std::filesystem::path staging;
};

} // namespace writegame
