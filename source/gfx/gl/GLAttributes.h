#pragma once

#include <SDL.h>

namespace gfx
{
namespace gl
{

// The window's pixel format, shared by the host, which asks for it before it
// creates the window (X11 fixes the visual then), and the renderer libraries,
// which check what they got. GLX treats the sizes as minimums. No version,
// profile or flags are asked for: the driver gives a compatibility context.
const int RED_BITS = 8;
const int GREEN_BITS = 8;
const int BLUE_BITS = 8;
const int DEPTH_BITS = 24;
const int DOUBLE_BUFFER = 1;

/// Sets the attributes above for the next window SDL creates. Returns false
/// when SDL refuses one (SDL_GetError tells why).
inline bool requestGLAttributes()
{
    return SDL_GL_SetAttribute(SDL_GL_RED_SIZE, RED_BITS) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, GREEN_BITS) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, BLUE_BITS) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, DEPTH_BITS) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, DOUBLE_BUFFER) == 0;
}

} // namespace gl
} // namespace gfx
