#pragma once

#include "pf/DeviceID.h"

namespace pf
{

/// Reads the machine id, which stands in for the values the identifier is
/// derived from.
class DeviceID::Impl : public lang::Object
{
public:
    explicit Impl(const std::vector<std::string>& idFiles) : idFiles(idFiles) {}

    /// "/etc/machine-id", then "/var/lib/dbus/machine-id".
    static std::vector<std::string> defaultIdFiles();

    /// The first line of the first readable, non-empty file, without its
    /// line break; false when there is none.
    bool readMachineId(std::string& id) const;

private:
    std::vector<std::string> idFiles;
};

} // namespace pf
