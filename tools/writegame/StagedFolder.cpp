/*
 * Builds a new game folder under a temporary name beside its place, then puts it there in one
 * rename. The constructor makes the empty staging folder under a name that WriteLeftovers records
 * first. write() fills it with the outputs, the record of what was written and the entries kept
 * from the current folder, syncing each. putInPlace() then moves it in or exchanges it with the
 * earlier folder, after which path() names the earlier one. WriteStop::check runs between steps,
 * so a stop leaves only the staging folder to remove.
 */
#include "writegame/StagedFolder.h"

#include "writegame/AtomicRename.h"
#include "writegame/FileCopy.h"
#include "writegame/FolderFiles.h"
#include "writegame/FolderRecord.h"
#include "writegame/WriteLeftovers.h"
#include "writegame/WriteStop.h"

#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace writegame
{

void StagedFolder::checkRecordSize(size_t size, size_t files, const std::string& game)
{
    // Checked before the record is written, so a later write that reads at most MAX_BYTES of it
    // never meets a longer one.
    if (size > FolderRecord::MAX_BYTES)
        FolderFiles::fail(game + ": write_game's record of the " + std::to_string(files) +
                          " files written there, " + FolderRecord::FILE_NAME + ", would take " +
                          std::to_string(size) + " bytes, more than a later write reads (" +
                          std::to_string(FolderRecord::MAX_BYTES) +
                          " bytes); write fewer files, or with shorter paths");
}

StagedFolder::StagedFolder(WriteLeftovers& leftovers, fs::path place, std::string game)
    : leftovers(leftovers), place(std::move(place)), game(std::move(game))
{
    try
    {
        WriteStop::check();
        // The parent must exist before the staging folder can be made beside the place.
        fs::create_directories(this->place.parent_path());
        staging = leftovers.temporary();
        std::error_code error;
        // False without an error means the name already exists; the folder is refused rather than
        // reused.
        if (!fs::create_directory(staging, error) && !error)
            FolderFiles::fail(staging.string() + ": is there already");
        // A denied permission gets its own message naming the parent, ahead of the general failure
        // below.
        if (FolderFiles::denied(error))
            FolderFiles::failWithoutWritePermission(this->place.parent_path(), this->game, error);
        if (error)
            FolderFiles::fail(staging.string() + ": cannot be made (" + error.message() + ")");
    }
    catch (const fs::filesystem_error& e)
    {
        // Filesystem errors thrown above become the writer's usual lang::Exception failure.
        FolderFiles::fail(e.what());
    }
}

void StagedFolder::write(const GameOutputs& outputs, const std::vector<std::string>& kept)
{
    // Every folder made or taken along, synced once all its entries are written; the staging root
    // is always one.
    std::set<fs::path> folders = {staging};
    FolderRecord written;
    for (const GameOutputs::Output& output : outputs.list())
    {
        WriteStop::check();
        // Normalized first so that names with ".." resolve before the within check; a name that
        // comes to the staging folder itself is refused as well.
        const fs::path path = (staging / output.name).lexically_normal();
        if (!FolderFiles::within(path, staging) || path == staging)
            FolderFiles::fail(output.name + ": lies outside the game folder");
        // Walks up from the file's parent and stops at staging or at the first folder already
        // seen, so each folder is made once. Example: "a/b/x" inserts a/b and a, then "a/b/y"
        // stops at a/b.
        for (fs::path p = path.parent_path(); p != staging && folders.insert(p).second; p = p.parent_path())
            fs::create_directories(p);
        if (output.copiedFrom.empty())
        {
            FolderFiles::write(path, output.bytes);
            written.add(output.name, output.bytes);
        }
        else
        {
            // Recorded as written, whatever the source became since it was looked at.
            const FolderRecord::File copied =
                FileCopy::copy(output.copiedFrom, path.string(), WriteStop::check);
            written.add(output.name, copied.size, copied.sha1);
        }
        // Synced as it is written, so its bytes are on disk before the folder goes in place.
        AtomicRename::sync(path.string());
    }
    // Modes of kept folders, applied only at the end so that a read-only folder can still be
    // filled.
    std::vector<std::pair<fs::path, fs::perms>> modes;
    for (const std::string& relative : kept)
    {
        WriteStop::check();
        const fs::path from = place / relative;
        const fs::path to = staging / relative;
        // symlink_status, so that a link is judged and copied as a link, not followed.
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
                // When linking fails, such as across file systems, a copy with the same
                // modification time stands in.
                fs::copy_file(from, to);
                fs::last_write_time(to, fs::last_write_time(from));
                AtomicRename::sync(to.string());
            }
        }
    }
    // A source that grew since it was looked at may still take the record past its bound.
    const std::string recordText = written.text();
    // Checked on the actual text, since copied files were recorded with the sizes they had when
    // copied.
    checkRecordSize(recordText.size(), outputs.list().size(), game);
    const fs::path recordPath = staging / FolderRecord::FILE_NAME;
    FolderFiles::write(recordPath, recordText);
    AtomicRename::sync(recordPath.string());
    // The set holds each folder once, so each is synced once.
    for (const fs::path& folder : folders)
        AtomicRename::sync(folder.string());
    // Children first: a folder without write permission gets its mode
    // once everything in it came along.
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode)
        fs::permissions(mode->first, mode->second);
}

void StagedFolder::putInPlace(bool swap)
{
    if (!swap)
    {
        // Fails when something appeared at the place since the write began; the staging folder
        // stays for remove().
        if (!AtomicRename::moveIfAbsent(staging.string(), place.string()))
            FolderFiles::fail(game + ": appeared while the game was written; write it again");
        return;
    }
    // Under a name of its own, so that the earlier folder, swapped out to
    // it, is looked through even when this process ends now.
    const fs::path swapping = leftovers.temporary(true);
    if (!AtomicRename::moveIfAbsent(staging.string(), swapping.string()))
        FolderFiles::fail(swapping.string() + ": is there already");
    staging = swapping;
    // The new folder takes the earlier folder's mode, so the place keeps its permissions after the
    // exchange.
    fs::permissions(staging, fs::status(place).permissions());
    AtomicRename::exchange(staging.string(), place.string());
}

bool StagedFolder::remove() const
{
    // After a swap this removes the earlier folder, which then lies at staging.
    return FolderFiles::removeWhole(staging);
}

} // namespace writegame
