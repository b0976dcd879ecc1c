#pragma once

#include "io/InputStream.h"

namespace io
{

/// Reads a file of the machine. The file is open from construction until
/// the last reference to the stream's implementation goes.
class FileInputStream : public InputStream
{
public:
    class Impl;

    /// Opens the file at `path` (normalised through io::PathName). Throws
    /// io::IOException when it cannot be opened or is a directory.
    explicit FileInputStream(const std::string& path);
    ~FileInputStream() override;

    int read(void* buffer, int length) override;
    /// Moves the position by `count` bytes, back when it is negative, and
    /// returns `count`. Throws io::IOException when the position would fall
    /// before the start of the file; a position past the end is allowed.
    int skip(int count) override;
    bool seek(int offset, int whence) override;
    int available() override;
    /// The normalised path.
    std::string toString() const override;

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
