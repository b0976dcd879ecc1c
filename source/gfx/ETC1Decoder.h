#pragma once

#include <cstdint>

namespace gfx
{

// Decoders of ETC1 (8-byte blocks of 4x4 pixels, blocks stored row of blocks
// after row of blocks). Two independent decoders give the same pixels: one
// texel at a time, and whole images.

/// Texel (x, y), each 0..3, of one block as bytes R, G, B.
void decodeETC1Texel(const uint8_t* block, int x, int y, uint8_t* rgb);

/// All 16 texels of one block through decodeETC1Texel, row by row, as 16 R, G, B triples.
void decodeETC1Block(const uint8_t* block, uint8_t* rgb);

/// A whole image of width x height pixels into `rgba` (bytes R, G, B, A with
/// alpha 255, rows of width x 4 bytes). `srcPitch` is the byte distance
/// between rows of blocks; blocks beyond the image's edge are clipped.
void decodeETC1Image(const uint8_t* src, int srcPitch, int width, int height, uint8_t* rgba);

} // namespace gfx
