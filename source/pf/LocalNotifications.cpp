/*
 * Passes every notification operation to the implementation, which is built with the given clock
 * or with lang::currentTimeMillis, and turns delays in seconds into whole milliseconds.
 */
#include "pf/LocalNotifications.h"

#include "lang/Time.h"
#include "pf/LocalNotificationsImpl.h"

#include <cmath>
#include <limits>

namespace pf
{

LocalNotifications::LocalNotifications() : LocalNotifications(Clock(&lang::currentTimeMillis)) {}

LocalNotifications::LocalNotifications(const Clock& clock) : impl(new LocalNotificationsImpl(clock)) {}

LocalNotifications::~LocalNotifications() {}

bool LocalNotifications::schedule(const std::string& message, float delaySeconds, const std::string& second)
{
    return impl->schedule(message, delaySeconds, second);
}

bool LocalNotifications::cancel(const std::string& message)
{
    return impl->cancel(message);
}

void LocalNotifications::cancelAll()
{
    impl->cancelAll();
}

void LocalNotifications::addListener(LocalNotificationsListener* listener)
{
    impl->addListener(listener);
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener)
{
    impl->removeListener(listener);
}

void LocalNotifications::update()
{
    impl->update();
}

int64_t LocalNotifications::delayMillis(float delaySeconds)
{
    // A 32-bit conversion would wrap beyond about 24.8 days, so that a
    // long reminder fired at once.
    double ms = static_cast<double>(delaySeconds) * 1000.0;
    // NaN fails both limit tests and its cast would be undefined, so it is caught first.
    if (std::isnan(ms))
        return 0;
    // Just under 2^63 (about 9.22e18), so any double inside it converts to int64_t without
    // overflow; 1e16 seconds gives 1e19 ms and saturates to the maximum.
    const double limit = 9.2e18;
    // Positive infinity also ends here, and negative infinity in the branch below.
    if (ms >= limit)
        return std::numeric_limits<int64_t>::max();
    if (ms <= -limit)
        return std::numeric_limits<int64_t>::min();
    // Truncates toward zero: 2.5 s gives 2500 ms, 0.0015 s gives 1 ms and -0.0015 s gives -1 ms.
    return static_cast<int64_t>(ms);
}

} // namespace pf
