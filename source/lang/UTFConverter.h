#pragma once

#include "lang/Converter.h"

namespace lang
{

/// Reads and writes single code points in one of seven encodings. The
/// decoders are permissive: they do not reject overlong UTF-8 forms, surrogate
/// values or unchecked continuation units.
class UTFConverter : public Converter
{
public:
    enum Encoding
    {
        ASCII = 1,
        UTF8 = 2,
        /// UTF-16 in the machine's byte order; stored as UTF16LE or UTF16BE.
        UTF16 = 3,
        UTF16BE = 4,
        UTF16LE = 5,
        UTF32BE = 7,
        UTF32LE = 8,
    };

    /// With a value outside the table every decode and encode fails.
    explicit UTFConverter(Encoding encoding);

    bool decode(const uint8_t* begin, const uint8_t* end, int* consumed, int32_t* codePoint) override;
    bool encode(uint8_t* begin, uint8_t* end, int* written, int32_t codePoint) override;

private:
    Encoding encoding;
};

} // namespace lang
