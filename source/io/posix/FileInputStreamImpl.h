#pragma once

#include "io/FileInputStream.h"

#include <cstdio>
#include <string>

namespace io
{

/// The open file of an io::FileInputStream; closed on destruction.
class FileInputStream::Impl : public lang::Object
{
public:
    /// Opens `path` for reading; throws io::IOException.
    explicit Impl(const std::string& path);
    ~Impl() override;

    int read(void* buffer, int length);
    int skip(int count);
    bool seek(int offset, int whence);
    int available();

    const std::string path;

private:
    FILE* file;
};

} // namespace io
