#pragma once

#include "gfx/SurfaceFormat.h"

#include <cstdint>

namespace img
{

/// The surface format of a version-3 PVR pixel format: a predefined id when
/// the high half is 0, else channel bit counts (high half) and letters (low
/// half), one byte per channel. UNKNOWN when the engine has no such format.
gfx::SurfaceFormat getPVR3Format(uint64_t pixelFormat);

/// The surface format of a legacy PVR header's flags (pixel type in the low
/// byte, alpha of PVRTC in bit 15). UNKNOWN when the engine has no such format.
gfx::SurfaceFormat getPVRLegacyFormat(uint32_t flags);

} // namespace img
