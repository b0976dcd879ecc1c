#pragma once

#include "io/AppDataOutputStream.h"

#include <cstdio>
#include <string>

namespace io
{

/// The open temporary file of an io::AppDataOutputStream, created under a
/// name of its own beside the final path so that saves of one file at once
/// never share it.
class AppDataOutputStream::Impl : public lang::Object
{
public:
    /// Creates the temporary for `path`; throws io::IOException.
    explicit Impl(const std::string& path);
    /// Closes when close() was not called, logging a failure.
    ~Impl() override;

    int write(const void* data, int length);
    /// Flush, sync, close and, only when all of that worked, the move onto
    /// the final path; throws io::IOException after removing the temporary.
    /// Unless `replace`, a file at the final path stays: false then, the
    /// temporary removed.
    bool close(bool replace = true);
    /// Removes the temporary without touching the final path; nothing
    /// after it is written.
    void abandon();

    const std::string path;

private:
    [[noreturn]] void discard(const char* step, int error);
    void abandonTemporary();

    std::string tmpPath;
    FILE* file;
    bool failed;
    int writeError;
};

} // namespace io
