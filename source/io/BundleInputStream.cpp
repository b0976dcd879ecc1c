/*
 * Opens a path that is resolved against the bundle data folder.
 */
#include "io/BundleInputStream.h"

#include "io/DataFolders.h"

namespace io
{

BundleInputStream::BundleInputStream(const std::string& path) : FileInputStream(makeBundleFilePath(path)) {}

} // namespace io
