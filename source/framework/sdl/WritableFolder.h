#pragma once

#include <string>

namespace framework
{

/// True for a name that makes exactly one folder level: not empty, not "."
/// or "..", without '/' or '\'.
bool isFolderName(const std::string& name);

/// The writable data folder: $XDG_DATA_HOME/<publisher>/<product> (created
/// with mode 0700), without a trailing '/'; "." when either name is no
/// folder name or the folder cannot be made.
std::string chooseWritableFolder(const std::string& publisher, const std::string& product);

} // namespace framework
