/*
 * Reports the running kernel's release string from uname, or an empty string when that fails.
 */
#include "pf/linux/DeviceInfoImpl.h"

#include <sys/utsname.h>

namespace pf
{

std::string DeviceInfo::DeviceInfoImpl::getRelease() const
{
    struct utsname name;
    if (uname(&name) != 0)
        return std::string();
    return name.release;
}

} // namespace pf
