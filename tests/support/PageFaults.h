#pragma once

#include <sys/resource.h>

namespace test
{

/// Page faults, minor and major, that the calling thread has taken so far:
/// each is a page the kernel had to map, as after a large block was
/// allocated afresh.
inline long pageFaults()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace test
