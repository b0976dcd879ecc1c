#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

/// What the scripts may know of the device.
class DeviceInfo : public lang::Object
{
public:
    class DeviceInfoImpl;

    DeviceInfo();
    ~DeviceInfo() override;

    /// "Linux".
    std::string getOSName() const;
    /// The kernel release as "major.minor.patch".
    std::string getOSVersion() const;
    /// "Unknown".
    std::string getModel() const;
    /// "Unknown".
    std::string getManufacturer() const;

    /// The first three numbers of a kernel release text ("6.1.0-18-amd64"
    /// gives "6.1.0"); a missing number counts as 0.
    static std::string formatRelease(const std::string& release);

private:
    lang::Ptr<DeviceInfoImpl> impl;
};

} // namespace pf
