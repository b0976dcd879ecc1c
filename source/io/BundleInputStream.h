#pragma once

#include "io/InputStream.h"

namespace io
{

/// Reads a file of the read-only data folder.
class BundleInputStream : public InputStream
{
public:
    class Impl;

    /// `path` is relative to the data folder (io::makeBundleFilePath).
    /// Throws io::IOException when the file cannot be opened.
    explicit BundleInputStream(const std::string& path);
    ~BundleInputStream() override;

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
