#include "gfx/Half.h"

#include <cstring>

namespace gfx
{

float halfToFloat(uint16_t value)
{
    uint32_t sign = static_cast<uint32_t>(value & 0x8000) << 16;
    uint32_t exponent = (value >> 10) & 0x1f;
    uint32_t mantissa = value & 0x3ff;
    uint32_t bits;

    if (exponent == 0)
    {
        if (mantissa == 0)
        {
            bits = sign;
        }
        else
        {
            // Subnormal: shift the mantissa up until its leading bit becomes the implicit one.
            int e = 113;
            while ((mantissa & 0x400) == 0)
            {
                mantissa <<= 1;
                --e;
            }
            mantissa &= 0x3ff;
            bits = sign | (static_cast<uint32_t>(e) << 23) | (mantissa << 13);
        }
    }
    else if (exponent == 31)
    {
        bits = sign | 0x7f800000u | (mantissa << 13);
    }
    else
    {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }

    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

uint16_t floatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));

    uint32_t sign = (bits >> 16) & 0x8000;
    int exponent = static_cast<int>((bits >> 23) & 0xff) - (127 - 15);
    uint32_t mantissa = bits & 0x7fffff;

    if (exponent <= 0)
    {
        if (exponent < -10)
            return 0;
        mantissa = (mantissa | 0x800000) >> (1 - exponent);
        if (mantissa & 0x1000)
            mantissa += 0x2000;
        // A carry out of the subnormal range lands in the exponent field, as it should.
        return static_cast<uint16_t>(sign | (mantissa >> 13));
    }

    if (exponent == 0xff - (127 - 15))
    {
        if (mantissa == 0)
            return static_cast<uint16_t>(sign | 0x7c00);
        mantissa >>= 13;
        // Keep a NaN whose payload sits only in the dropped bits a NaN.
        return static_cast<uint16_t>(sign | 0x7c00 | mantissa | (mantissa == 0 ? 1 : 0));
    }

    if (mantissa & 0x1000)
    {
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            exponent += 1;
        }
    }
    if (exponent > 30)
        return static_cast<uint16_t>(sign | 0x7c00);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
}

} // namespace gfx
