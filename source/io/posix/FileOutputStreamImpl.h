#pragma once

#include "io/FileOutputStream.h"

#include <cstdio>
#include <string>

namespace io
{

/// The open file of an io::FileOutputStream; closed on destruction.
class FileOutputStream::Impl : public lang::Object
{
public:
    /// Creates or truncates `path`; throws io::IOException.
    explicit Impl(const std::string& path);
    ~Impl() override;

    int write(const void* data, int length);

    const std::string path;

private:
    FILE* file;
};

} // namespace io
