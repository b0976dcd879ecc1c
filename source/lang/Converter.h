#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang
{

/// A codec that reads or writes one code point at a time.
class Converter : public Object
{
public:
    ~Converter() override {}

    /// Reads one code point from the start of [begin, end). `consumed` is set
    /// on success and on failure: the number of bytes the caller may skip.
    virtual bool decode(const uint8_t* begin, const uint8_t* end, int* consumed, int32_t* codePoint) = 0;

    /// Writes one code point at the start of [begin, end). `written` is 0 on
    /// failure, also when the buffer is too small.
    virtual bool encode(uint8_t* begin, uint8_t* end, int* written, int32_t codePoint) = 0;
};

} // namespace lang
