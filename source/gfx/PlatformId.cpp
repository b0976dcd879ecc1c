/*
 * Maps PlatformId values to configuration and display names through two tables indexed by the
 * enum, so entries must stay in enum order; ids outside 0 to PLATFORM_COUNT - 1, negatives
 * included, give an empty string.
 */
#include "gfx/PlatformId.h"

namespace gfx
{

namespace
{

const char* const SHORT_NAMES[PLATFORM_COUNT] = {"gles1", "gles2", "gl1", "gl", "dx11", "xna"};
const char* const LONG_NAMES[PLATFORM_COUNT] = {"OpenGL ES 1.1", "OpenGL ES 2.0", "OpenGL 1.4",
                                                "OpenGL 2.0",    "DirectX 11",    "XNA (interop)"};

} // namespace

const char* platformShortName(int id)
{
    return id >= 0 && id < PLATFORM_COUNT ? SHORT_NAMES[id] : "";
}

const char* platformLongName(int id)
{
    return id >= 0 && id < PLATFORM_COUNT ? LONG_NAMES[id] : "";
}

} // namespace gfx
