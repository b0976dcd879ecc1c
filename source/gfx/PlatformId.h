#pragma once

namespace gfx
{

/// The renderer back ends, as gfx::Context::getPlatform numbers them.
enum PlatformId
{
    PLATFORM_GLES1 = 0,
    PLATFORM_GLES2 = 1,
    PLATFORM_GL1 = 2,
    PLATFORM_GL = 3,
    PLATFORM_DX11 = 4,
    PLATFORM_XNA = 5,
    PLATFORM_COUNT = 6
};

/// The name the configuration lists and a renderer library's file name
/// carries ("gl1"); "" for an id outside the table.
const char* platformShortName(int id);
/// The name for display ("OpenGL 1.4"); "" for an id outside the table.
const char* platformLongName(int id);

} // namespace gfx
