#include "writegame/WriteLeftovers.h"

#include "writegame/AtomicRename.h"
#include "writegame/FolderEntries.h"
#include "writegame/FolderFiles.h"
#include "writegame/FolderKeys.h"
#include "writegame/FolderLock.h"
#include "writegame/FolderRecord.h"
#include "writegame/SourceText.h"
#include "writegame/SwappedFolderLock.h"
#include "writegame/WriteStop.h"

#include "io/AppDataOutputStream.h"
#include "lang/Exception.h"
#include "lang/Log.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace writegame
{

namespace
{

/// Between the name and the writer's id of a temporary beside its place.
const char* const TEMPORARY_INFIX = ".write_game-";
/// After the infix, in place of the writer's id, on an earlier folder kept
/// on purpose: no later write removes it.
const char* const KEPT_MARK = "earlier-";
/// Before the writer's id on the whole new folder just before it is swapped
/// in, and so on the earlier folder right after: a later write removes it
/// only once it found nothing there that would be lost.
const char* const SWAP_MARK = "swap-";
/// In place of the writer's id on an earlier folder that a running game
/// held when it was swapped out: judged at every write once none holds it.
const char* const HELD_MARK = "held-";

} // namespace

WriteLeftovers::WriteLeftovers(fs::path place, std::string game, FolderLock& turn)
    : place(std::move(place)), game(std::move(game)), turn(turn)
{
    // Outside data: only the names of this place's leftovers are judged.
    for (const std::string& name : turn.recorded())
    {
        long writer = 0;
        if (kindOf(name, writer) != Leftover::NONE &&
            std::find(known.begin(), known.end(), name) == known.end())
            known.push_back(name);
    }
}

WriteLeftovers::~WriteLeftovers()
{
    std::vector<std::string> there;
    for (const std::string& name : known)
    {
        std::error_code gone;
        if (fs::exists(fs::symlink_status(place.parent_path() / name, gone)))
            there.push_back(name);
    }
    turn.record(there);
    // A parent that can be listed shows them to the next write as it is.
    std::error_code unlisted;
    const fs::directory_iterator listing(place.parent_path(), unlisted);
    turn.keepFile(!there.empty() && unlisted);
}

fs::path WriteLeftovers::temporary(bool swapping)
{
    const fs::path path =
        place.parent_path() /
        ("." + place.filename().string() + TEMPORARY_INFIX + (swapping ? SWAP_MARK : "") +
         std::to_string(AtomicRename::processId()) + "-" + FolderKeys::newKey().substr(0, 12));
    remember(path);
    return path;
}

void WriteLeftovers::remember(const fs::path& path)
{
    const std::string name = path.filename().string();
    if (std::find(known.begin(), known.end(), name) != known.end())
        return;
    known.push_back(name);
    turn.record(known);
}

WriteLeftovers::Leftover WriteLeftovers::kindOf(const std::string& name, long& writer) const
{
    writer = 0;
    const std::string head = "." + place.filename().string() + TEMPORARY_INFIX;
    if (name.compare(0, head.size(), head) != 0)
        return Leftover::NONE;
    std::string rest = name.substr(head.size());
    if (rest.compare(0, std::strlen(KEPT_MARK), KEPT_MARK) == 0)
        return Leftover::KEPT;
    if (rest.compare(0, std::strlen(HELD_MARK), HELD_MARK) == 0)
        return Leftover::HELD;
    Leftover kind = Leftover::STAGED;
    if (rest.compare(0, std::strlen(SWAP_MARK), SWAP_MARK) == 0)
    {
        kind = Leftover::SWAPPED;
        rest = rest.substr(std::strlen(SWAP_MARK));
    }
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest[0] == '0' ||
        !SourceText::decimal(rest.substr(0, dash), false, writer) || rest.size() != dash + 13)
    {
        writer = 0;
        return Leftover::NONE;
    }
    return kind;
}

void WriteLeftovers::removeEnded()
{
    // Listed first: a folder kept below is not named twice. What the turn
    // records as well, for a parent that cannot be listed.
    std::vector<fs::path> names;
    std::set<std::string> listed;
    std::error_code error;
    for (fs::directory_iterator it(place.parent_path(), error); !error && it != fs::directory_iterator();
         it.increment(error))
    {
        names.push_back(it->path());
        listed.insert(it->path().filename().string());
    }
    for (const std::string& name : known)
        if (listed.count(name) == 0)
            names.push_back(place.parent_path() / name);
    for (const fs::path& path : names)
    {
        long writer = 0;
        const Leftover kind = kindOf(path.filename().string(), writer);
        const fs::file_status status = fs::symlink_status(path, error);
        if (!fs::exists(status))
            continue;
        const bool folder = fs::is_directory(status);
        if (kind == Leftover::KEPT)
        {
            if (folder)
            {
                const std::string lost = lostWith(path);
                LANG_LOG_WARNING(
                    "%s: the earlier folder of %s, kept as it changed while a write went on, holds what "
                    "the game folder does not (%s); take what you need from it and remove it\n",
                    path.string().c_str(), game.c_str(), lost.empty() ? "nothing any more" : lost.c_str());
            }
            continue;
        }
        if (kind == Leftover::NONE || (kind == Leftover::HELD && !folder))
            continue;
        if (kind != Leftover::HELD && !io::AppDataOutputStream::writerHasEnded(writer))
            continue;
        // A game still running in it: judged once it has ended.
        const SwappedFolderLock claim(path);
        if (claim.heldByGame())
            continue;
        // A writer that ended between the swap and its look at the earlier
        // folder left that folder here, with what changed meanwhile.
        std::string lost;
        if ((kind == Leftover::SWAPPED || kind == Leftover::HELD) && folder)
            lost = lostWith(path);
        if (lost.empty())
        {
            if (!FolderFiles::removeWhole(path))
                LANG_LOG_WARNING("%s: left by a write that ended and cannot be removed\n",
                                 path.string().c_str());
        }
        else if (kind == Leftover::HELD)
            LANG_LOG_WARNING(
                "%s: the earlier folder of %s, which a game ran in during a write, holds what the "
                "game folder does not (%s); kept as %s\n",
                path.string().c_str(), game.c_str(), lost.c_str(), keepAsEarlier(path).string().c_str());
        else
            LANG_LOG_WARNING("%s: left by a write of %s that ended as it put the new folder in place, and "
                             "holds what the game folder does not (%s); kept as %s\n",
                             path.string().c_str(), game.c_str(), lost.c_str(),
                             keepAsEarlier(path).string().c_str());
    }
}

std::string WriteLeftovers::lostWith(const fs::path& folder) const
{
    try
    {
        return FolderEntries::listOf(unaccountedIn(folder));
    }
    catch (const fs::filesystem_error& e)
    {
        return e.what();
    }
    catch (const lang::Exception& e)
    {
        // Stopped while it was looked through: it stays as it is, and the
        // next write looks again.
        WriteStop::check();
        return e.what();
    }
}

std::vector<std::string> WriteLeftovers::unaccountedIn(const fs::path& folder) const
{
    FolderRecord record;
    const fs::path recordPath = folder / FolderRecord::FILE_NAME;
    std::error_code none;
    if (fs::exists(fs::symlink_status(recordPath, none)))
        try
        {
            record = FolderRecord::parse(
                FolderFiles::readBounded(recordPath, FolderRecord::MAX_BYTES, "write_game's record"),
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
                         written->sha1 == FolderFiles::sha1Of(it->path())) ||
                        (currentFile && FolderFiles::sameBytes(it->path(), current));
        }
        if (!accounted)
            unaccounted.push_back(relative);
    }
    std::sort(unaccounted.begin(), unaccounted.end());
    return unaccounted;
}

fs::path WriteLeftovers::keepAsEarlier(const fs::path& folder)
{
    return moveMarked(folder, KEPT_MARK);
}

fs::path WriteLeftovers::leaveHeld(const fs::path& folder)
{
    return moveMarked(folder, HELD_MARK);
}

fs::path WriteLeftovers::moveMarked(const fs::path& folder, const char* mark)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const fs::path moved = place.parent_path() / ("." + place.filename().string() + TEMPORARY_INFIX +
                                                      mark + FolderKeys::newKey().substr(0, 12));
        remember(moved);
        try
        {
            if (AtomicRename::moveIfAbsent(folder.string(), moved.string()))
                return moved;
        }
        catch (const lang::Exception&)
        {
            break;
        }
    }
    return folder;
}

} // namespace writegame
