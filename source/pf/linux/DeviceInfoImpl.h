#pragma once

#include "pf/DeviceInfo.h"

namespace pf
{

/// The kernel's own description of the system.
class DeviceInfo::DeviceInfoImpl : public lang::Object
{
public:
    /// The `uname` release, "" when it fails.
    std::string getRelease() const;
};

} // namespace pf
