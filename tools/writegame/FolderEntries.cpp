/*
 * Snapshots a folder tree as a map from '/'-separated relative path to size and write time,
 * compares two snapshots, and turns the differing paths into a short list for a warning. of()
 * walks the tree through FolderFiles, so a folder that cannot be read fails with a named fault.
 */
#include "writegame/FolderEntries.h"

#include "writegame/FolderFiles.h"

#include <set>

namespace fs = std::filesystem;

namespace writegame
{

const size_t FolderEntries::LISTED_ENTRIES = 5;

FolderEntries FolderEntries::of(const fs::path& folder)
{
    FolderEntries result;
    // symlink_status is used, so a link to a folder counts as no folder and gives an empty
    // snapshot.
    if (!fs::is_directory(fs::symlink_status(folder)))
        return result;
    const std::string otherwise = FolderFiles::OUT_OF_GAME_FOLDER;
    for (auto it = FolderFiles::lookThrough(folder, fs::directory_options::none, otherwise);
         it != fs::recursive_directory_iterator(); FolderFiles::next(it, otherwise))
    {
        std::error_code error;
        const fs::file_status status = FolderFiles::statusOf(*it, false, error, otherwise);
        if (error)
            throw fs::filesystem_error("symlink_status", it->path(), error);
        const bool file = fs::is_regular_file(status);
        // Folders, links and other non-files get size 0 and the zero time, so for them only
        // whether they are there is compared.
        result.entries[it->path().lexically_relative(folder).generic_string()] =
            file ? std::make_pair(it->file_size(), it->last_write_time())
                 : std::make_pair(uintmax_t(0), fs::file_time_type());
    }
    return result;
}

std::vector<std::string> FolderEntries::differingFrom(const FolderEntries& after) const
{
    std::set<std::string> names;
    for (const auto& entry : entries)
    {
        auto other = after.entries.find(entry.first);
        if (other == after.entries.end() || other->second != entry.second)
            names.insert(entry.first);
    }
    for (const auto& entry : after.entries)
        if (entries.count(entry.first) == 0)
            names.insert(entry.first);
    return std::vector<std::string>(names.begin(), names.end());
}

std::string FolderEntries::listOf(const std::vector<std::string>& names)
{
    std::set<std::string> named;
    std::vector<std::string> shown;
    for (const std::string& name : names)
    {
        bool inNamed = false;
        // Each ancestor of a name is looked up among the names already shown. With sorted input a
        // folder comes before what it holds, so "a", "a/b", "d" shows as "a, d". Seven shown names
        // give the first 5, then " and 2 more".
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

} // namespace writegame
