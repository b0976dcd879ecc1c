#pragma once

#include <string>

namespace io
{

/// The read-only data folder (the "bundle"); "." until set.
std::string getBundlePath();
void setBundlePath(const std::string& path);

/// The writable data folder; "." until the host sets it once at start-up,
/// before any file of it is opened.
std::string getAppDataPath();
void setAppDataPath(const std::string& path);

/// The path of a file of the data folder: one leading '/' of `path` is
/// dropped and the rest joined to the folder through io::PathName.
std::string makeBundleFilePath(const std::string& path);
/// The same for the writable data folder.
std::string makeAppDataFilePath(const std::string& path);

/// A file or folder name from a script, resolved inside the folder it is
/// relative to: the folder is the root, so a leading '/' or '\' names it
/// ("/etc/x" is "etc/x", as framework::App::getPath places it); backslashes
/// become '/', empty and "." segments go, and ".." takes back the segment
/// before it ("levels/../levels/a" is "levels/a"). The result never starts
/// with '/' or a drive and holds no ".."; the folder itself is "". Throws
/// lang::Exception naming `function` and `name` (a zero byte shown as
/// "\0") when the name holds a zero byte, starts with a drive such as "C:"
/// or climbs above the folder.
std::string resolveInFolder(const std::string& function, const std::string& name);

/// `name` as messages show it, each zero byte as "\0": a zero byte would
/// end the message there.
std::string shownName(const std::string& name);

} // namespace io
