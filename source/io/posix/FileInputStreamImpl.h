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

    /// `length` > 0 and `buffer` not null.
    int read(void* buffer, int length);
    /// Moves by `count`, back when negative; throws io::IOException when
    /// the position would fall before the start.
    int skip(int count);
    /// `whence` 0 to 2.
    bool seek(int offset, int whence);
    int available();

    const std::string path;

private:
    FILE* file;
};

} // namespace io
