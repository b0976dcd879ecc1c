#pragma once

#include "io/AppDataOutputStream.h"

#include <cstdio>
#include <string>

namespace io
{

/// The open ".tmp" file of an io::AppDataOutputStream. Destruction commits
/// it: flush, sync, close, and only when all of that worked, the move onto
/// the final path.
class AppDataOutputStream::Impl : public lang::Object
{
public:
    /// Creates or truncates `path` + ".tmp"; throws io::IOException.
    explicit Impl(const std::string& path);
    ~Impl() override;

    int write(const void* data, int length);

    const std::string path;

private:
    void commit();
    void discard(const char* step, int error);

    const std::string tmpPath;
    FILE* file;
    bool failed;
};

} // namespace io
