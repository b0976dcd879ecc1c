#pragma once

#include <string>

namespace io
{

/// The path as the C library is to open it. A drive path "/C:/..." (from
/// "file:///C:/...") loses its leading '/'; every other path, "/a:b" too,
/// is a real POSIX path and stays.
std::string getOpenPath(const std::string& path);

/// The path as open failures show it: longer than 128 bytes, it is "... "
/// followed by its last 124 bytes.
std::string getPathForMessage(const std::string& path);

} // namespace io
