/*
 * Holds the state of one LocalNotifications: its own copy of the clock it is built with, the
 * registered listeners, and the scheduled notifications in scheduling order.
 */
#pragma once

#include "pf/LocalNotification.h"
#include "pf/LocalNotifications.h"

#include <vector>

namespace pf
{

/// The notification list and the listeners of one LocalNotifications.
class LocalNotifications::LocalNotificationsImpl : public lang::Object
{
public:
    explicit LocalNotificationsImpl(const Clock& clock);

    bool schedule(const std::string& message, float delaySeconds, const std::string& second);
    bool cancel(const std::string& message);
    void cancelAll();
    void addListener(LocalNotificationsListener* listener);
    void removeListener(LocalNotificationsListener* listener);
    void update();

private:
    Clock clock;
    // Raw pointers, so the list never deletes its listeners.
    std::vector<LocalNotificationsListener*> listeners;
    /// In scheduling order.
    std::vector<lang::Ptr<LocalNotification>> notifications;
};

} // namespace pf
