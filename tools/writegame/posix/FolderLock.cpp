#include "writegame/FolderLock.h"

#include "writegame/FolderFiles.h"

#include "io/FileSystem.h"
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

/// Past this, a name recorded in the file of the turn is none of a write's.
const size_t MAX_NAME_BYTES = 255;

[[noreturn]] void fail(const fs::path& path, const std::string& fault)
{
    throw lang::Exception(lang::Format("{0}: cannot take turns with other writes of the game folder ({1})",
                                       path.string(), fault));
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

const size_t FolderLock::MAX_RECORD_BYTES = 64 * 1024;

FolderLock::~FolderLock()
{
    // Only while the turn is held: a write that waits on the file tries
    // again once it is gone, and none is inside the folders made.
    if (!kept && holdsFile())
        unlink(path.c_str());
    std::error_code inUse;
    for (const fs::path& folder : made)
        if (!fs::remove(folder, inUse))
            break;
    giveUp();
}

int FolderLock::openFile(const std::string& game)
{
    for (;;)
    {
        // Opened as it is when it is there: a folder like /tmp refuses to
        // create a file of another user's. O_NONBLOCK: a pipe put in its
        // place opens at once, and is refused below. For writing when it
        // may be, to record in it; read, another user's serves the turn too.
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int opened = open(path.c_str(), flags | O_RDWR);
        writable = opened >= 0;
        if (opened < 0 && errno != ENOENT && errno != EINTR)
            opened = open(path.c_str(), flags | O_RDONLY);
        const bool creating = opened < 0 && errno == ENOENT;
        if (creating)
        {
            opened = open(path.c_str(), flags | O_RDWR | O_CREAT | O_EXCL, 0644);
            writable = opened >= 0;
            // Readable by the writes of other users whatever the umask.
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

std::vector<std::string> FolderLock::recorded() const
{
    std::vector<std::string> names;
    std::string text(MAX_RECORD_BYTES, '\0');
    size_t size = 0;
    while (fd >= 0 && size < text.size())
    {
        const ssize_t got = pread(fd, &text[size], text.size() - size, static_cast<off_t>(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<size_t>(got);
    }
    // Whole lines only: one cut at the bound, or by a writer that ended
    // as it recorded, names nothing.
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) < size; at = end + 1)
    {
        const std::string name = text.substr(at, end - at);
        if (!name.empty() && name.size() <= MAX_NAME_BYTES && name != "." && name != ".." &&
            name.find_first_of(std::string("/\0", 2)) == std::string::npos)
            names.push_back(name);
    }
    return names;
}

bool FolderLock::record(const std::vector<std::string>& names)
{
    struct stat info;
    // Never into a file of another user's, nor through a second name into another file.
    if (!writable || fstat(fd, &info) != 0 || info.st_uid != geteuid() || info.st_nlink != 1)
        return false;
    // Within what a later write reads: the newest names, the ones this
    // write is about to make among them, are kept.
    std::string text;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
    {
        if (text.size() + name->size() + 1 > MAX_RECORD_BYTES)
            break;
        text.insert(0, *name + "\n");
    }
    // Written over, then cut: a writer that ends between the two leaves
    // every name it records, and maybe some of the ones before.
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t put = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    while (ftruncate(fd, static_cast<off_t>(text.size())) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool FolderLock::holdsFile() const
{
    return io::namesOpenFile(path.string(), fd, false);
}

void FolderLock::giveUp()
{
    made.clear();
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace writegame
