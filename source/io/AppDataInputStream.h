#pragma once

#include "io/InputStream.h"

namespace io
{

/// Reads a file of the writable data folder.
class AppDataInputStream : public InputStream
{
public:
    class Impl;

    /// `path` is relative to the writable data folder
    /// (io::makeAppDataFilePath).
    /// Throws io::IOException when the file cannot be opened.
    explicit AppDataInputStream(const std::string& path);
    ~AppDataInputStream() override;

    int read(void* buffer, int length) override;
    int skip(int count) override;
    bool seek(int offset, int whence) override;
    int available() override;
    /// The file's path.
    std::string toString() const override;

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
