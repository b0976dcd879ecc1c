/*
 * Holds one font file and an owned reference to its fontconfig character set. The move operations
 * hand that reference on and null the source, so only one object destroys it. covers answers false
 * for a moved-from object.
 */
#include "game/freetype/FallbackFont.h"

#include <utility>

namespace game
{

FallbackFont::FallbackFont(const FontFile& file, FcCharSet* charset) : file(file), charset(charset) {}

FallbackFont::FallbackFont(FallbackFont&& other) noexcept
    : file(std::move(other.file)), charset(other.charset)
{
    other.charset = nullptr;
}

FallbackFont& FallbackFont::operator=(FallbackFont&& other) noexcept
{
    if (this != &other)
    {
        // The reference held before is released before the moved one is taken.
        if (charset)
            FcCharSetDestroy(charset);
        file = std::move(other.file);
        charset = other.charset;
        other.charset = nullptr;
    }
    return *this;
}

FallbackFont::~FallbackFont()
{
    if (charset)
        FcCharSetDestroy(charset);
}

bool FallbackFont::covers(uint32_t codePoint) const
{
    return charset && FcCharSetHasChar(charset, codePoint);
}

} // namespace game
