/*
 * Opens a path that is resolved against the writable data folder.
 */
#include "io/AppDataInputStream.h"

#include "io/DataFolders.h"

namespace io
{

AppDataInputStream::AppDataInputStream(const std::string& path) : FileInputStream(makeAppDataFilePath(path)) {}

} // namespace io
