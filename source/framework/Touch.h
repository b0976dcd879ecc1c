#pragma once

#include <cstdint>

namespace framework
{

/// One touch point. Two touches are the same touch when their ids are equal.
struct Touch
{
    Touch() {}
    Touch(int32_t id, int32_t x, int32_t y) : id(id), x(x), y(y) {}

    /// The system's touch identifier.
    int32_t id;
    /// Client pixels after the orientation mapping.
    int32_t x;
    int32_t y;
};

} // namespace framework
