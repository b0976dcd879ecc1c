// libFuzzer target for the level server's answer: the comma-separated pairs
// of the level-availability check.

#include "LevelCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string today = "unchanged";
    int timeToNext = -1;
    LevelCheck::parseResponse(std::string(reinterpret_cast<const char*>(data), size), today, timeToNext);
    LevelCheck::percentEncode(today);
    return 0;
}
