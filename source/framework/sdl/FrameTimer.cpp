/*
 * Frame-loop timing: a microsecond clock, millisecond sleeps, frame-time clamping, and framerate
 * pacing built on the overridable now and sleep.
 */
#include "framework/sdl/FrameTimer.h"

#include "lang/Time.h"

#include <chrono>
#include <thread>

namespace framework
{

int64_t FrameTimer::now()
{
    return lang::currentTimeMicros();
}

void FrameTimer::sleepOneMillisecond()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

float FrameTimer::clampFrameTime(float seconds)
{
    // The test is negated so that NaN also gives 0.
    if (!(seconds > 0.0f))
        return 0.0f;
    return seconds > 0.1f ? 0.1f : seconds;
}

void FrameTimer::waitForFrameEnd(int64_t frameStart, int framerate)
{
    if (framerate <= 0)
        return;
    // Integer division: at 60 frames per second, a frame lasts 16666 microseconds.
    int64_t frameMicros = 1000000 / framerate;
    while (now() - frameStart < frameMicros)
        sleepOneMillisecond();
}

} // namespace framework
