#pragma once

#include "io/AppDataOutputStream.h"
#include "io/OutputStream.h"

namespace io
{

/// Writes a file at a full path with the commit of io::AppDataOutputStream:
/// the bytes go to a temporary of its own beside the file, which replaces
/// the file only in an explicit close(), when everything was written, flushed, synced
/// and closed without error. After any failure the old file stays whole
/// and the temporary is removed.
class ReplacingFileOutputStream : public OutputStream
{
public:
    /// Throws io::IOException when the temporary cannot be created.
    explicit ReplacingFileOutputStream(const std::string& path);
    /// Without close() the file stays as it was and the temporary goes.
    ~ReplacingFileOutputStream() override;

    /// Throws io::IOException when the write fails; a short write without an
    /// error returns 0. Either way the file will not be replaced.
    int write(const void* data, int length) override;
    /// Moves the written bytes into place; throws io::IOException on any
    /// failure, leaving the old file. Later calls do nothing.
    void close();
    /// As close(), but a file that is at the final path stays: false then,
    /// and the temporary is removed.
    bool closeIfFree();
    /// The final path of the file.
    std::string toString() const override;

private:
    lang::Ptr<AppDataOutputStream::Impl> impl;
};

} // namespace io
