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
    int skip(int count) override;
    bool seek(int offset, int whence) override;
    int available() override;
    /// The normalised path.
    std::string toString() const override;

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
