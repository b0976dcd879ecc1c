/*
 * Tests pf::LocalNotifications with an injected clock, a function returning FakeClock::now in
 * milliseconds, so tests decide when notifications fall due. Recorder listens and records each
 * message; its optional onReceive lets a listener act in the middle of a delivery. The tests
 * expect each update to deliver at most one due notification, in scheduling order, passing over
 * any not yet due. delayMillis converts float seconds into int64 milliseconds.
 */
#include "pf/LocalNotifications.h"
#include "pf/LocalNotificationsListener.h"

#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

struct FakeClock
{
    // Milliseconds. A 1.0 s delay scheduled at 1000 falls due at 2000, and moving the clock to
    // exactly 2000 delivers it, so reaching the due time counts.
    int64_t now = 1000;
};

class Recorder : public pf::LocalNotificationsListener
{
public:
    std::vector<std::string> received;
    std::function<void()> onReceive;

    void notificationReceived(const std::string& message) override
    {
        received.push_back(message);
        if (onReceive)
            onReceive();
    }
};

struct LocalNotificationsTest : ::testing::Test
{
    FakeClock clock;
    // clock is declared first, so it is built before the clock function captured here can be
    // called.
    lang::Ptr<pf::LocalNotifications> notifications{new pf::LocalNotifications([this] { return clock.now; })};
    Recorder recorder;

    void SetUp() override { notifications->addListener(&recorder); }
};

TEST_F(LocalNotificationsTest, DueOneIsDeliveredBeforeAnEarlierScheduledOneThatIsNotDue)
{
    // Due at 11000 and 2000 respectively; after the clock moves to 2000, only "soon" is due.
    notifications->schedule("later", 10.0f, "");
    notifications->schedule("soon", 1.0f, "");
    clock.now += 1000;
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"soon"});
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"soon"});
}

TEST_F(LocalNotificationsTest, TwoDueOnesArriveOverTwoUpdatesInSchedulingOrder)
{
    // Both are due after 5000 ms, yet "first" comes first despite its longer delay: order follows
    // scheduling, not due time.
    notifications->schedule("first", 2.0f, "");
    notifications->schedule("second", 1.0f, "");
    clock.now += 5000;
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"first"});
    notifications->update();
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"first", "second"}));
    notifications->update();
    EXPECT_EQ(recorder.received.size(), 2u);
}

TEST_F(LocalNotificationsTest, CancelRemovesOneNotificationPerCall)
{
    // The same message twice: each cancel removes one, and the third finds none and returns false.
    notifications->schedule("twice", 1.0f, "");
    notifications->schedule("twice", 1.0f, "");
    EXPECT_TRUE(notifications->cancel("twice"));
    EXPECT_TRUE(notifications->cancel("twice"));
    EXPECT_FALSE(notifications->cancel("twice"));
}

TEST_F(LocalNotificationsTest, SubMillisecondDelayIsDueAtTheNextUpdate)
{
    // 0.0004 s truncates to 0 ms, so it is already due.
    notifications->schedule("now", 0.0004f, "");
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"now"});
}

TEST_F(LocalNotificationsTest, ListenerAddedTwiceIsToldOnce)
{
    // A second addListener is ignored, and a single removeListener then stops all deliveries to
    // it.
    notifications->addListener(&recorder);
    notifications->schedule("once", 0.0f, "");
    notifications->update();
    EXPECT_EQ(recorder.received.size(), 1u);

    notifications->removeListener(&recorder);
    notifications->schedule("nobody", 0.0f, "");
    notifications->update();
    EXPECT_EQ(recorder.received.size(), 1u);
}

TEST_F(LocalNotificationsTest, ListenerMayCancelAllWhileItIsTold)
{
    Recorder second;
    notifications->addListener(&second);
    // cancelAll during delivery drops "b" but still lets the second listener hear "a"; the new one
    // arrives at the next update.
    recorder.onReceive = [this]
    {
        notifications->cancelAll();
        notifications->schedule("rescheduled", 0.0f, "");
    };
    notifications->schedule("a", 0.0f, "");
    notifications->schedule("b", 0.0f, "");
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"a"});
    EXPECT_EQ(second.received, std::vector<std::string>{"a"});

    recorder.onReceive = nullptr;
    notifications->update();
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"a", "rescheduled"}));
    notifications->update();
    EXPECT_EQ(recorder.received.size(), 2u);
}

TEST_F(LocalNotificationsTest, LongDelaysStayInTheFuture)
{
    // 30 days would wrap to a negative 32-bit millisecond count.
    notifications->schedule("month", 30.0f * 24 * 3600, "");
    // 29 days in is still short of the 30-day due time, and 31 days is past it.
    clock.now += int64_t(29) * 24 * 3600 * 1000;
    notifications->update();
    EXPECT_TRUE(recorder.received.empty());
    clock.now += int64_t(2) * 24 * 3600 * 1000;
    notifications->update();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"month"});
}

TEST(LocalNotificationsDelay, IsTruncatedAndSaturated)
{
    struct Case
    {
        float seconds;
        int64_t millis;
    };
    // Values truncate toward zero and keep their sign: 1.5 gives 1500. 2592000 s, which is 30
    // days, gives 2592000000 ms, above the 32-bit maximum of 2147483647. Infinities saturate, and
    // NaN gives 0.
    const Case cases[] = {
        {0.0004f, 0},
        {1.5f, 1500},
        {-2.0f, -2000},
        {2592000.0f, 2592000000},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int64_t>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int64_t>::min()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(pf::LocalNotifications::delayMillis(c.seconds), c.millis);
    }
}

} // namespace
