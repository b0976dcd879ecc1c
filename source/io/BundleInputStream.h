#pragma once

#include "io/FileInputStream.h"

namespace io
{

/// Reads a file of the read-only data folder.
class BundleInputStream : public FileInputStream
{
public:
    /// `path` is relative to the data folder (io::makeBundleFilePath).
    /// Throws io::IOException when the file cannot be opened.
    explicit BundleInputStream(const std::string& path);
};

} // namespace io
