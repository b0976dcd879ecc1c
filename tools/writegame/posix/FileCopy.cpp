/*
 * Copies a source file, read through SourceFile, into a new file one piece at a time, hashing each
 * piece as it is written, and returns the copy's size with its SHA-1 digest. The callback runs
 * before each piece. Writeback starts after every piece and is waited on for all but the newest
 * window of bytes, which bounds the unwritten data left for the end.
 */
#include "writegame/FileCopy.h"

#include "writegame/SourceFile.h"

#include "lang/Exception.h"
#include "util/SHA1.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace writegame
{

const size_t FileCopy::PIECE_BYTES = size_t(1) << 20;

namespace
{

/// How far the written bytes may run ahead of the disk: the closing sync,
/// which no interrupt cuts short, then waits for this much at most.
const uint64_t WRITEBACK_WINDOW = uint64_t(8) << 20;

[[noreturn]] void fail(const std::string& path, const char* fault, int error)
{
    throw lang::Exception(lang::Format("{0}: {1} ({2})", path, fault, std::strerror(error)));
}

/// Closes its descriptor however the copy ends.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

void writeAll(int fd, const char* bytes, size_t count, const std::string& path)
{
    while (count > 0)
    {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write would loop forever, so it fails with EIO.
        if (written <= 0)
            fail(path, "cannot be written", written < 0 ? errno : EIO);
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

} // namespace

uint64_t FileCopy::look(const std::string& path, const std::function<void()>& betweenTries)
{
    return SourceFile(path, betweenTries).size();
}

FolderRecord::File FileCopy::copy(const std::string& from, const std::string& to,
                                  const std::function<void()>& betweenPieces)
{
    SourceFile in(from, betweenPieces);
    // O_EXCL: an existing target, file or link, fails the open instead of being written over.
    Descriptor out{open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (out.fd < 0)
        fail(to, "cannot be written", errno);
    std::vector<char> piece(PIECE_BYTES);
    util::SHA1 hash;
    uint64_t size = 0;
    uint64_t settled = 0;
    while (true)
    {
        betweenPieces();
        const size_t count = in.read(piece.data(), piece.size());
        if (count == 0)
            break;
        writeAll(out.fd, piece.data(), count, to);
        hash.add(piece.data(), count);
        // Its own faults show at the closing sync.
        sync_file_range(out.fd, static_cast<off64_t>(size), static_cast<off64_t>(count),
                        SYNC_FILE_RANGE_WRITE);
        size += count;
        // Example: after the ninth 1 MiB piece size is 9 MiB, past 0 + 8 MiB, so bytes up to 1 MiB
        // are waited on and settled becomes 1 MiB; each later piece settles one more MiB.
        if (size > settled + WRITEBACK_WINDOW)
        {
            const uint64_t upTo = size - WRITEBACK_WINDOW;
            sync_file_range(out.fd, static_cast<off64_t>(settled), static_cast<off64_t>(upTo - settled),
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            settled = upTo;
        }
    }
    // Closed by hand so a failing close throws; -1 keeps the Descriptor from closing it again.
    const int closed = close(out.fd);
    out.fd = -1;
    if (closed != 0)
        fail(to, "cannot be written", errno);
    return FolderRecord::File{size, hash.finish()};
}

} // namespace writegame
