#pragma once

#include <string>

namespace io
{

/// Creates one folder at `path` (UTF-8); false when it exists already, its
/// parent is missing or the system refuses.
bool createDirectory(const std::string& path);

/// Whether a file or folder exists at `path` (UTF-8), exactly as written.
bool pathExists(const std::string& path);

} // namespace io
