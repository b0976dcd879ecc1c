/*
 * Builds the unique id by hashing twice over the machine id that the implementation reads.
 */
#include "pf/DeviceID.h"

#include "pf/linux/DeviceIDImpl.h"
#include "util/SHA1.h"

namespace pf
{

DeviceID::DeviceID() : impl(new Impl(Impl::defaultIdFiles())) {}

DeviceID::DeviceID(const std::vector<std::string>& idFiles) : impl(new Impl(idFiles)) {}

DeviceID::~DeviceID() {}

std::string DeviceID::getUniqueId() const
{
    std::string id;
    // Without a readable id, the text "unavailable" takes the first hash's place, so it is hashed
    // only once.
    std::string intermediate = impl->readMachineId(id) ? util::sha1(id) : std::string("unavailable");
    return util::sha1(intermediate);
}

} // namespace pf
