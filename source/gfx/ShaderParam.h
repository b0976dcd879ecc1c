#pragma once

#include <cstdint>

namespace gfx
{

/// Shader parameters known by number; the back ends hold the matching name
/// table, indexed by these values.
enum class ShaderParam : int32_t
{
    NONE = 0,
    CAMERAP = 1,
    WORLDTM = 2,
    VIEWTM = 3,
    VIEWTMINV = 4,
    VIEWPROJTM = 5,
    PROJTM = 6,
    TOTALTM = 7,
    BONEWORLDTM = 8,
    TIME = 9,
    LIGHTP0 = 10,
    LIGHTP1 = 11,
    LIGHTP2 = 12,
    LIGHTP3 = 13,
    LIGHTP4 = 14,
    LIGHTP5 = 15,
    LIGHTP6 = 16,
    LIGHTP7 = 17,
    LIGHTC0 = 18,
    LIGHTC1 = 19,
    LIGHTC2 = 20,
    LIGHTC3 = 21,
    LIGHTC4 = 22,
    LIGHTC5 = 23,
    LIGHTC6 = 24,
    LIGHTC7 = 25,
    COUNT = 26
};

} // namespace gfx
