#pragma once

#include <cstdint>

namespace framework
{

/// The frame loop's clock: microseconds and a short sleep. Replaced in tests.
class FrameTimer
{
public:
    virtual ~FrameTimer() = default;

    /// Microseconds of a monotonic clock.
    virtual int64_t now();
    /// Sleeps about one millisecond.
    virtual void sleepOneMillisecond();

    /// Seconds between two readings, clamped to 0 to 0.1: a clock that went
    /// back gives 0, a long pause 0.1.
    static float clampFrameTime(float seconds);
    /// With `framerate` above 0, sleeps in steps of one millisecond until
    /// 1000000 / `framerate` microseconds have passed since `frameStart`;
    /// otherwise returns at once.
    void waitForFrameEnd(int64_t frameStart, int framerate);
};

} // namespace framework
