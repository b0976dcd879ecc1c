#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace writegame
{

/// A source of the game open for reading, links followed: a regular file
/// only, opened without waiting on a pipe put in its place. A file that
/// another program holds a lease on (as a file server does for its
/// clients) is waited for until that program gives it up, or the kernel
/// breaks the lease, as any reader would.
class SourceFile
{
public:
    /// Opens the regular file at `path`, calling `betweenTries` while
    /// another program's lease keeps it shut. Throws lang::Exception naming
    /// it when it is anything else or cannot be opened, or what
    /// `betweenTries` throws.
    SourceFile(const std::string& path, const std::function<void()>& betweenTries);
    ~SourceFile();

    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    /// Its size when it was opened, in bytes.
    uint64_t size() const { return bytes; }

    /// Reads at most `count` bytes into `into`; 0 at the end of the file.
    /// Throws lang::Exception naming it.
    size_t read(char* into, size_t count);

private:
    std::string path;
    int fd;
    uint64_t bytes;
};

} // namespace writegame
