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

} // namespace io
