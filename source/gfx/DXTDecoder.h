#pragma once

#include <cstdint>

namespace gfx
{

// Decoders of the S3TC block formats. Each decodes one 4x4 block into 16
// A8R8G8B8 values, row by row (texel (x, y) at index 4y + x).

/// An 8-byte DXT1 block; colour index 3 of the three-colour mode is transparent black.
void decodeDXT1Block(const uint8_t* block, uint32_t* argb);
/// A 16-byte DXT3 block: explicit 4-bit alpha, then a colour block.
void decodeDXT3Block(const uint8_t* block, uint32_t* argb);
/// A 16-byte DXT5 block: interpolated alpha, then a colour block.
void decodeDXT5Block(const uint8_t* block, uint32_t* argb);

} // namespace gfx
