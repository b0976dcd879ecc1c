#include "gfx/gl/GL_Context.h"

#include <new>

// The library's one export. The window handle and the device-context handle
// are both the host's SDL_Window*. Any failure gives null, so the host can
// try its next renderer; the reason has been logged by then.
extern "C" __attribute__((visibility("default"))) gfx::Context*
createContext(int width, int height, int orientation, void* window, void* deviceContext)
{
    SDL_Window* target = static_cast<SDL_Window*>(deviceContext ? deviceContext : window);
    try
    {
        return new gfx::gl2::GL_Context(target, width, height, orientation);
    }
    catch (...)
    {
        return nullptr;
    }
}
