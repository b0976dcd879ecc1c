#pragma once

#include "game/freetype/FontLibrary.h"

#include <cstdint>

namespace game
{

/// A face to take missing characters from, with the characters it covers.
/// Owns its reference to the character set.
class FallbackFont
{
public:
    FallbackFont(const FontFile& file, FcCharSet* charset);
    FallbackFont(FallbackFont&& other) noexcept;
    FallbackFont& operator=(FallbackFont&& other) noexcept;
    FallbackFont(const FallbackFont&) = delete;
    FallbackFont& operator=(const FallbackFont&) = delete;
    ~FallbackFont();

    bool covers(uint32_t codePoint) const;
    const FontFile& getFile() const { return file; }

private:
    FontFile file;
    FcCharSet* charset;
};

} // namespace game
