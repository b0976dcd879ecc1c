/*
 * Answers the device queries with fixed texts, except the OS version, which is the
 * implementation's kernel release passed through formatRelease.
 */
#include "pf/DeviceInfo.h"

#include "lang/Format.h"
#include "pf/linux/DeviceInfoImpl.h"

#include <cctype>
#include <cstdint>

namespace pf
{

DeviceInfo::DeviceInfo() : impl(new DeviceInfoImpl) {}

DeviceInfo::~DeviceInfo() {}

std::string DeviceInfo::getOSName() const
{
    return "Linux";
}

std::string DeviceInfo::getOSVersion() const
{
    return formatRelease(impl->getRelease());
}

std::string DeviceInfo::getModel() const
{
    return "Unknown";
}

std::string DeviceInfo::getManufacturer() const
{
    return "Unknown";
}

std::string DeviceInfo::formatRelease(const std::string& release)
{
    // Numbers that are never reached stay 0, so "6" gives "6.0.0" and "" gives "0.0.0".
    int numbers[3] = {0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 3; ++i)
    {
        // A part that does not start with a digit ends parsing: "6.x" reads 6, skips the dot, then
        // stops at 'x' and gives "6.0.0".
        if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at])))
            break;
        int64_t value = 0;
        while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at])))
        {
            // Later digits are still consumed but no longer added, so value stays at most
            // 999999999 and fits in int.
            if (value < 100000000)
                value = value * 10 + (release[at] - '0');
            ++at;
        }
        numbers[i] = static_cast<int>(value);
        // Anything but '.' after a number ends parsing, so "6.1.0-18-amd64" stops at the '-'.
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    return lang::Format("{0}.{1}.{2}", numbers[0], numbers[1], numbers[2]).format();
}

} // namespace pf
