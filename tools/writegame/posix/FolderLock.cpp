#include "writegame/FolderLock.h"

#include "writegame/FolderFiles.h"

#include "lang/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace writegame
{

namespace
{

/// Between two tries for a turn: short beside a write, long beside a spin.
const long WAIT_NANOSECONDS = 20 * 1000 * 1000;

/// How often the folder of the turn may go before it is opened.
const int MAX_VANISHED = 100;

/// After the game folder's name: the file of the turn, beside the folder.
const char* const TURN_SUFFIX = ".write_game-turn";

[[noreturn]] void fail(const fs::path& path, const std::string& fault)
{
    throw lang::Exception(lang::Format("{0}: cannot take turns with other writes of the game folder ({1})",
                                       path.string(), fault));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FolderLock::FolderLock(const fs::path& place, const std::string& game, const std::function<void()>& onWait,
                       const std::function<void()>& whileWaiting)
    : path(place.parent_path() / ("." + place.filename().string() + TURN_SUFFIX))
{
    bool waited = false;
    int vanished = 0;
    try
    {
        for (;;)
        {
            made.clear();
            for (fs::path p = place.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p));
                 p = p.parent_path())
                made.push_back(p);
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
            {
                std::error_code error;
                fs::create_directory(*folder, error);
                if (FolderFiles::denied(error))
                    FolderFiles::failWithoutWritePermission(folder->parent_path(), game, error);
                if (error)
                    throw fs::filesystem_error("cannot make a folder", *folder, error);
            }
            fd = openFile(game);
            if (fd < 0)
            {
                // Bounded: a parent that is a link to nowhere is never made.
                if (++vanished > MAX_VANISHED)
                    fail(path, std::strerror(ENOENT));
                continue;
            }
            while (flock(fd, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                    fail(path, std::strerror(errno));
                if (!waited)
                    onWait();
                waited = true;
                whileWaiting();
                const timespec pause = {0, WAIT_NANOSECONDS};
                nanosleep(&pause, nullptr);
            }
            // The write before removed the file at the end of its turn (and
            // maybe the folders it made): the turn is at the file in its place.
            if (holdsFile())
                return;
            close(fd);
            fd = -1;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        giveUp();
        fail(path, e.code().message());
    }
    catch (...)
    {
        // Without the turn the file and the folders it made may be another write's now.
        giveUp();
        throw;
    }
}

FolderLock::~FolderLock()
{
    // Only while the turn is held: a write that waits on the file tries
    // again once it is gone, and none is inside the folders made.
    if (holdsFile())
        unlink(path.c_str());
    std::error_code inUse;
    for (const fs::path& folder : made)
        if (!fs::remove(folder, inUse))
            break;
    giveUp();
}

int FolderLock::openFile(const std::string& game) const
{
    for (;;)
    {
        // Opened as it is when it is there: a folder like /tmp refuses to
        // create a file of another user's. O_NONBLOCK: a pipe put in its
        // place opens at once, and is refused below.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int opened = open(path.c_str(), flags);
        const bool creating = opened < 0 && errno == ENOENT;
        if (creating)
        {
            opened = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
            // Readable by the writes of other users whatever the umask: it holds nothing.
            if (opened >= 0)
                fchmod(opened, 0644);
        }
        if (opened < 0)
        {
            if (errno == EINTR || errno == EEXIST)
                continue;
            // Its folder went with the turn before: made again by the caller.
            if (errno == ENOENT)
                return -1;
            const std::error_code error(errno, std::generic_category());
            if (creating && FolderFiles::denied(error))
                FolderFiles::failWithoutWritePermission(path.parent_path(), game, error);
            fail(path, std::strerror(errno));
        }
        struct stat info;
        const bool looked = fstat(opened, &info) == 0;
        const int error = errno;
        if (!looked || !S_ISREG(info.st_mode))
        {
            close(opened);
            fail(path, looked ? "not a regular file; remove it" : std::strerror(error));
        }
        return opened;
    }
}

bool FolderLock::holdsFile() const
{
    struct stat locked;
    struct stat current;
    return fd >= 0 && fstat(fd, &locked) == 0 && lstat(path.c_str(), &current) == 0 &&
           sameFile(locked, current);
}

void FolderLock::giveUp()
{
    made.clear();
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace writegame
