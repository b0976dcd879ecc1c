#pragma once

#include <string>

namespace pf
{

/// Receives the local notifications that fall due.
class LocalNotificationsListener
{
public:
    virtual ~LocalNotificationsListener() {}
    virtual void notificationReceived(const std::string& message) = 0;
};

} // namespace pf
