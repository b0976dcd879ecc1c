#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pf
{

class LocalNotificationsListener;

/// Local notifications held in memory while the program runs; `update`
/// delivers at most one due notification per call. Main thread only.
class LocalNotifications : public lang::Object
{
public:
    /// Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    class LocalNotificationsImpl;

    /// With lang::currentTimeMillis as its clock.
    LocalNotifications();
    explicit LocalNotifications(const Clock& clock);
    ~LocalNotifications() override;

    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    /// Appends a notification due `delaySeconds` from now; always true.
    bool schedule(const std::string& message, float delaySeconds, const std::string& second);
    /// Removes the first notification with exactly this message.
    bool cancel(const std::string& message);
    void cancelAll();
    /// Not owned; registered at most once.
    void addListener(LocalNotificationsListener* listener);
    void removeListener(LocalNotificationsListener* listener);
    /// Delivers the first due notification in scheduling order, if any.
    void update();

    /// The delay in whole milliseconds: truncated toward zero, saturated to
    /// the 64-bit range; NaN gives 0.
    static int64_t delayMillis(float delaySeconds);

private:
    lang::Ptr<LocalNotificationsImpl> impl;
};

} // namespace pf
