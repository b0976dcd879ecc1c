#pragma once

#include "lang/Object.h"

#include <cstdint>
#include <string>

namespace pf
{

/// One scheduled local notification.
class LocalNotification : public lang::Object
{
public:
    LocalNotification(int64_t fireTime, const std::string& message, const std::string& second)
        : fireTime(fireTime), message(message), second(second)
    {
    }

    /// Milliseconds on the notification clock.
    int64_t fireTime;
    /// The text delivered to the listeners.
    std::string message;
    /// Kept with the notification and never delivered.
    std::string second;
};

} // namespace pf
