#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf
{

/// A stable identifier of the machine that reveals nothing of it.
class DeviceID : public lang::Object
{
public:
    class Impl;

    /// From the system's machine id.
    DeviceID();
    /// From the first readable of `idFiles` (tests).
    explicit DeviceID(const std::vector<std::string>& idFiles);
    ~DeviceID() override;

    /// 40 upper-case hexadecimal characters: the SHA-1 of the SHA-1 text of
    /// the machine id, or the SHA-1 of "unavailable" without one.
    std::string getUniqueId() const;

private:
    lang::Ptr<Impl> impl;
};

} // namespace pf
