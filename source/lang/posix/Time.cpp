#include "lang/Time.h"

#include <time.h>

namespace lang
{

namespace
{

// Whole nanoseconds, so that millis and micros of one instant agree exactly.
bool monotonicNanos(int64_t* nanos)
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    *nanos = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

} // namespace

int64_t currentTimeMillis()
{
    int64_t nanos;
    return monotonicNanos(&nanos) ? nanos / 1000000 : 0;
}

int64_t currentTimeMicros()
{
    int64_t nanos;
    return monotonicNanos(&nanos) ? nanos / 1000 : 0;
}

int64_t threadCpuMicros()
{
    timespec used;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return 0;
    return int64_t(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

} // namespace lang
