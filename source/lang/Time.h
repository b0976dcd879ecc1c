#pragma once

#include <cstdint>

namespace lang
{

/// Milliseconds of a monotonic clock whose origin is unspecified (system
/// start); 0 when the system offers no such clock.
int64_t currentTimeMillis();

/// Microseconds of the same clock as currentTimeMillis.
int64_t currentTimeMicros();

/// Microseconds of processor time the calling thread has used; 0 when the
/// system does not count it. Unlike a wall clock, a loaded machine does not
/// stretch it.
int64_t threadCpuMicros();

} // namespace lang
