#pragma once

#include "io/OutputStream.h"

namespace io
{

/// Writes a file of the writable data folder without ever losing its old
/// content: the bytes go to a temporary file of its own beside the file,
/// which replaces the file at close only when everything was written,
/// flushed, synced and closed without error. After any failure the old file
/// stays and the temporary is removed. Until then readers see the old file;
/// of two saves of one file, the one that closes last wins whole.
class AppDataOutputStream : public OutputStream
{
public:
    class Impl;

    /// `path` is relative to the writable data folder
    /// (io::makeAppDataFilePath). Throws io::IOException when the
    /// temporary cannot be created.
    explicit AppDataOutputStream(const std::string& path);
    /// Closes the stream when close() was not called; a failure is then
    /// only logged.
    ~AppDataOutputStream() override;

    /// Throws io::IOException when the write fails; a short write without an
    /// error returns 0. Either way the file will not be replaced.
    int write(const void* data, int length) override;
    /// Moves the written bytes into place. Throws io::IOException when a
    /// write or any step of the move failed; the old file then stays. Later
    /// calls do nothing; later writes throw.
    void close();
    /// The final path of the file.
    std::string toString() const override;

    /// The temporary that process `writer` makes for a save of `path`:
    /// "<path>.tarvolo-<writer>-<unique>.tmp", `unique` being six letters
    /// or digits.
    static std::string temporaryName(const std::string& path, long writer, const std::string& unique);
    /// The process that made the temporary `fileName` (without its folder),
    /// or 0 when the name is not one that temporaryName() makes.
    static long temporaryWriter(const std::string& fileName);
    /// Whether `fileName` (without its folder) is a name that a save makes.
    static bool isTemporaryName(const std::string& fileName);
    /// Whether no process holds the id `writer`, or only one that ended and
    /// waits to be reaped: one that any running process holds, whoever it
    /// is, may still be the writer.
    static bool writerHasEnded(long writer);
    /// Removes the temporaries that saves of ended processes left in
    /// `folder` and its subfolders, `depth` levels down: regular files with
    /// such a name only, no link followed. A temporary whose writer's id a
    /// running process holds stays, whoever that process is. Returns how
    /// many went.
    static int removeTemporaries(const std::string& folder, int depth = 16);

private:
    lang::Ptr<Impl> impl;
};

} // namespace io
