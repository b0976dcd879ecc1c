#pragma once

#include <cstdint>

namespace gfx
{

/// Decodes a PVRTC image of 2 or 4 bits per pixel into `rgba` (bytes R, G, B,
/// A, rows of width x 4 bytes). The blocks are in twiddled (Morton) order, so
/// width and height must be powers of two: other sizes throw
/// GraphicsException. Images below the format's minimum of 16 x 8 (2 bits)
/// or 8 x 8 (4 bits) are stored at that minimum; their top-left part is
/// delivered. `src` holds SurfaceFormat::getDataSize bytes of the image.
void decodePVRTC(const uint8_t* src, int width, int height, bool twoBitsPerPixel, uint8_t* rgba);

} // namespace gfx
