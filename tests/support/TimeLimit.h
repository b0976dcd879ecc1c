#pragma once

// Limits of timed checks that something ends well under a second. They are
// given for the release build; the sanitizer build does the same work tens
// of times slower, more on a busy machine, so its limits are scaled.

namespace test
{

#if defined(__SANITIZE_ADDRESS__)
#define TARVOLO_TIME_LIMIT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLO_TIME_LIMIT_SANITIZED 1
#endif
#endif

#ifdef TARVOLO_TIME_LIMIT_SANITIZED
constexpr double TIME_LIMIT_SCALE = 30.0;
#else
constexpr double TIME_LIMIT_SCALE = 1.0;
#endif

/// `seconds` in the release build, scaled for this build.
constexpr double timeLimit(double seconds)
{
    return seconds * TIME_LIMIT_SCALE;
}

} // namespace test
