/*
 * Tries the candidate files in order and takes the first one that yields a non-empty first line as
 * the machine id.
 */
#include "pf/linux/DeviceIDImpl.h"

#include <fstream>

namespace pf
{

std::vector<std::string> DeviceID::Impl::defaultIdFiles()
{
    return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

bool DeviceID::Impl::readMachineId(std::string& id) const
{
    for (const std::string& file : idFiles)
    {
        std::ifstream in(file, std::ios::binary);
        // A missing or unreadable file moves on to the next candidate.
        if (!in)
            continue;
        std::string line;
        // A machine id is 32 characters; a longer line is cut, never grown.
        char buffer[256];
        // At most 256 bytes are read and gcount gives how many arrived, so a short file is taken
        // whole.
        in.read(buffer, sizeof(buffer));
        line.assign(buffer, static_cast<size_t>(in.gcount()));
        // Either CR or LF ends the line, so a CRLF ending leaves no stray CR.
        size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos)
            line.resize(end);
        if (line.empty())
            continue;
        id = line;
        return true;
    }
    return false;
}

} // namespace pf
