#pragma once

#include "io/OutputStream.h"

namespace io
{

/// Writes a file of the writable data folder without ever losing its old
/// content: the bytes go to the file's ".tmp" companion, which replaces the
/// file only when the last reference to the stream's implementation goes and
/// everything was written, flushed, synced and closed without error. After
/// any failure the old file stays and the ".tmp" is removed; when only the
/// final move fails, the ".tmp" stays. Until then readers see the old file.
class AppDataOutputStream : public OutputStream
{
public:
    class Impl;

    /// `path` is relative to the writable data folder
    /// (io::makeAppDataFilePath). Throws io::IOException when the ".tmp"
    /// cannot be opened.
    explicit AppDataOutputStream(const std::string& path);
    ~AppDataOutputStream() override;

    /// Throws io::IOException when the write fails; a short write without an
    /// error returns 0. Either way the file will not be replaced.
    int write(const void* data, int length) override;
    /// The final path of the file.
    std::string toString() const override;

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
