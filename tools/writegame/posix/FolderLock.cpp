#include "writegame/FolderLock.h"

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

[[noreturn]] void fail(const fs::path& parent, const std::string& fault)
{
    throw lang::Exception(lang::Format("{0}: cannot take turns with other writes of the folders in it ({1})",
                                       parent.string(), fault));
}

} // namespace

FolderLock::FolderLock(const fs::path& parent, const std::function<void()>& onWait,
                       const std::function<void()>& whileWaiting)
{
    bool waited = false;
    try
    {
        for (;;)
        {
            made.clear();
            for (fs::path p = parent; !p.empty() && !fs::exists(fs::symlink_status(p)); p = p.parent_path())
                made.push_back(p);
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
                fs::create_directory(*folder);
            fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                fail(parent, std::strerror(errno));
            while (flock(fd, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                    fail(parent, std::strerror(errno));
                if (!waited)
                    onWait();
                waited = true;
                whileWaiting();
                const timespec pause = {0, WAIT_NANOSECONDS};
                nanosleep(&pause, nullptr);
            }
            // A write that failed may have removed the folder it made while
            // this one waited on it: the turn is at the folder in its place.
            struct stat locked;
            struct stat current;
            if (fstat(fd, &locked) == 0 && stat(parent.c_str(), &current) == 0 &&
                locked.st_dev == current.st_dev && locked.st_ino == current.st_ino)
                return;
            close(fd);
            fd = -1;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        giveUp();
        fail(parent, e.code().message());
    }
    catch (...)
    {
        // Without the turn the folders it made may be another write's now.
        giveUp();
        throw;
    }
}

FolderLock::~FolderLock()
{
    removeMadeFolders();
}

void FolderLock::removeMadeFolders()
{
    // Only while the turn is held: no other write is inside them then.
    std::error_code inUse;
    for (const fs::path& folder : made)
        if (!fs::remove(folder, inUse))
            break;
    giveUp();
}

void FolderLock::giveUp()
{
    made.clear();
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace writegame
