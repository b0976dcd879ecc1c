// A library with a block of dynamic TLS: the first call on a thread makes
// glibc allocate it. A heap block held only there must count as reachable.
#include <cstdlib>
#include <cstring>

namespace
{
thread_local void* held = nullptr;
}

extern "C" __attribute__((visibility("default"))) void* holdInTls()
{
    held = std::malloc(777);
    std::memset(held, 0, 777);
    return &held;
}
