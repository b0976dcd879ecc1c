#pragma once

#include "io/FileInputStream.h"

namespace io
{

/// Reads a file of the writable data folder.
class AppDataInputStream : public FileInputStream
{
public:
    /// `path` is relative to the writable folder (io::makeAppDataFilePath).
    /// Throws io::IOException when the file cannot be opened.
    explicit AppDataInputStream(const std::string& path);
};

} // namespace io
