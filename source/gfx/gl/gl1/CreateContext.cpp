#include "gfx/gl/GL_Context.h"

#include <new>

// The library's one export, as the OpenGL 2.0 library's: the window handle
// and the device-context handle are both the host's SDL_Window*, and any
// failure gives null. The templates are registered once the context exists.
extern "C" __attribute__((visibility("default"))) gfx::Context*
createContext(int width, int height, int orientation, void* window, void* deviceContext)
{
    SDL_Window* target = static_cast<SDL_Window*>(deviceContext ? deviceContext : window);
    gfx::gl1::GL_Context* context = nullptr;
    try
    {
        context = new gfx::gl1::GL_Context(target, width, height, orientation);
        context->registerTemplates();
        return context;
    }
    catch (...)
    {
        delete context;
        return nullptr;
    }
}
