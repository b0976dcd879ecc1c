#pragma once

#include "io/OutputStream.h"

namespace io
{

/// Creates or truncates a file of the machine and writes it. The file is
/// closed when the last reference to the stream's implementation goes.
class FileOutputStream : public OutputStream
{
public:
    class Impl;

    /// Opens the file at `path` (normalised through io::PathName). Throws
    /// io::IOException when it cannot be opened.
    explicit FileOutputStream(const std::string& path);
    ~FileOutputStream() override;

    /// Throws io::IOException when the write fails; a short write without an
    /// error returns 0.
    int write(const void* data, int length) override;
    /// The normalised path.
    std::string toString() const override;

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
