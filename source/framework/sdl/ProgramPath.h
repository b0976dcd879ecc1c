#pragma once

#include <string>

namespace framework
{

/// The program file's real path, from /proc/self/exe (argv[0] may be
/// relative, a link or anything the caller chose); "" when unreadable.
std::string getProgramPath();
/// The folder of getProgramPath, without a trailing '/'; "" when unknown.
std::string getProgramFolder();

/// The folder part of a command-line path: everything before its last '/'
/// or '\' ("/" for a file in the root); "" when it names no folder.
std::string argumentFolder(const std::string& argument);

} // namespace framework
