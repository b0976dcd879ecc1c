#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace writegame
{

/// What a folder holds at one moment: every entry below it, links not
/// followed, by its '/'-separated path, with the size and time of each
/// file. Two looks at a folder tell what changed between them.
class FolderEntries
{
public:
    /// How many entries a warning names.
    static const size_t LISTED_ENTRIES;

    FolderEntries() = default;

    /// The entries below `folder` now; none when there is no folder.
    /// Throws lang::Exception naming a folder below it that cannot be read or
    /// entered, std::filesystem::filesystem_error for other faults.
    static FolderEntries of(const std::filesystem::path& folder);

    /// The entries that this and `after` do not hold alike, sorted.
    std::vector<std::string> differingFrom(const FolderEntries& after) const;

    /// The sorted entries `names` for a warning: the first few, then how
    /// many more. What a named folder holds is not named again.
    static std::string listOf(const std::vector<std::string>& names);

private:
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> entries;
};

} // namespace writegame
