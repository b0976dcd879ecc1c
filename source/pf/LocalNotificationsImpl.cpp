/*
 * Keeps notifications in scheduling order together with a list of listener pointers. schedule
 * stamps each notification with an absolute fire time on the clock; update finds the first due
 * entry, tells each listener and then drops that entry. A notification whose time never comes
 * stays until it is cancelled.
 */
#include "pf/LocalNotificationsImpl.h"

#include "pf/LocalNotificationsListener.h"

#include <algorithm>
#include <limits>

namespace pf
{

namespace
{

// Clamps at the int64_t limits instead of overflowing, so a huge delay on any clock reading gives
// the maximum, a time that is never reached.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
        return std::numeric_limits<int64_t>::min();
    return a + b;
}

} // namespace

LocalNotifications::LocalNotificationsImpl::LocalNotificationsImpl(const Clock& clock) : clock(clock) {}

bool LocalNotifications::LocalNotificationsImpl::schedule(const std::string& message, float delaySeconds,
                                                          const std::string& second)
{
    // The fire time is absolute on the clock: a clock at 1000 and a 2.5 s delay give 3500.
    int64_t fireTime = saturatingAdd(clock(), LocalNotifications::delayMillis(delaySeconds));
    // A message scheduled twice is kept as two separate entries, each delivered and cancelled on
    // its own.
    notifications.push_back(lang::Ptr<LocalNotification>(new LocalNotification(fireTime, message, second)));
    return true;
}

bool LocalNotifications::LocalNotificationsImpl::cancel(const std::string& message)
{
    for (auto it = notifications.begin(); it != notifications.end(); ++it)
    {
        if ((*it)->message == message)
        {
            notifications.erase(it);
            return true;
        }
    }
    return false;
}

void LocalNotifications::LocalNotificationsImpl::cancelAll()
{
    notifications.clear();
}

void LocalNotifications::LocalNotificationsImpl::addListener(LocalNotificationsListener* listener)
{
    // Adding a pointer that is already present does nothing, so a listener is told once per
    // notification.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void LocalNotifications::LocalNotificationsImpl::removeListener(LocalNotificationsListener* listener)
{
    // Removes the pointer wherever it occurs; a pointer that is not registered leaves the list
    // unchanged.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void LocalNotifications::LocalNotificationsImpl::update()
{
    lang::Ptr<LocalNotification> due;
    for (const lang::Ptr<LocalNotification>& notification : notifications)
    {
        // The clock is read again for each entry, so an entry scheduled later can be found due if
        // the clock moves during the walk.
        if (notification->fireTime <= clock())
        {
            due = notification;
            break;
        }
    }
    if (!due)
        return;

    // A listener may cancel or schedule while it is told, so the lists are
    // walked as copies and the notification is then removed by identity.
    std::vector<LocalNotificationsListener*> told = listeners;
    for (LocalNotificationsListener* listener : told)
        listener->notificationReceived(due->message);
    // When a listener has already cancelled the entry, the search fails and nothing is erased; an
    // entry with an equal message scheduled meanwhile survives.
    auto it = std::find(notifications.begin(), notifications.end(), due);
    if (it != notifications.end())
        notifications.erase(it);
}

} // namespace pf
