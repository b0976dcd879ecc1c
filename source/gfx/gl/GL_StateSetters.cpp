// The cached setters of the state record that both OpenGL libraries share;
// the fixed-function library compiles this file again in its own namespace,
// over its own record (see GLBackEnd.h).

#include "gfx/gl/GLBackEnd.h"

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

int32_t nonNegative(int32_t value)
{
    return value < 0 ? 0 : value;
}

/// Sends the rectangle through `send` only when it differs from `cache`.
template <class Send> void setRect(int32_t* cache, int32_t x, int32_t y, int32_t width, int32_t height, Send send)
{
    const int32_t rect[4] = {x, y, nonNegative(width), nonNegative(height)};
    if (cache[0] == rect[0] && cache[1] == rect[1] && cache[2] == rect[2] && cache[3] == rect[3])
        return;
    for (int i = 0; i < 4; ++i)
        cache[i] = rect[i];
    send(rect[0], rect[1], rect[2], rect[3]);
}

void switchCapability(GLenum capability, bool enabled)
{
    if (enabled)
        enableCap(capability);
    else
        disableCap(capability);
}

} // namespace

void resetGLState()
{
    currentState = GL_State();
}

void restoreGLState(const GL_State& saved)
{
    for (const std::pair<const GLenum, bool>& entry : saved.capabilities)
        switchCapability(entry.first, entry.second);
    // A capability the saved record never held counts as off there.
    for (const std::pair<const GLenum, bool>& entry : currentState.capabilities)
        if (entry.second && saved.capabilities.count(entry.first) == 0)
            disableCap(entry.first);
    if (currentState.cullFace != saved.cullFace)
    {
        currentState.cullFace = saved.cullFace;
        glCullFace(saved.cullFace);
    }
    setGLDepthMask(saved.depthMask);
    setGLDepthFunction(saved.depthFunction);
    setGLBlendFunction(saved.blendSource, saved.blendDestination);
#ifndef TARVOLO_GL1
    if (currentState.blendEquation != saved.blendEquation)
    {
        currentState.blendEquation = saved.blendEquation;
        glBlendEquation(saved.blendEquation);
    }
#endif
}

void setGLViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    setRect(currentState.viewport, x, y, width, height, glViewport);
}

void setGLScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    setRect(currentState.scissor, x, y, width, height, glScissor);
}

void setGLClearColour(float red, float green, float blue, float alpha)
{
    float* cache = currentState.clearColour;
    if (cache[0] == red && cache[1] == green && cache[2] == blue && cache[3] == alpha)
        return;
    cache[0] = red;
    cache[1] = green;
    cache[2] = blue;
    cache[3] = alpha;
    glClearColor(red, green, blue, alpha);
}

void setGLDepthMask(bool enabled)
{
    if (currentState.depthMask == enabled)
        return;
    currentState.depthMask = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void setGLFrontFace(GLenum face)
{
    if (currentState.frontFace == face)
        return;
    currentState.frontFace = face;
    glFrontFace(face);
}

void setGLDepthFunction(GLenum function)
{
    if (currentState.depthFunction == function)
        return;
    currentState.depthFunction = function;
    glDepthFunc(function);
}

void setGLBlendFunction(GLenum source, GLenum destination)
{
    if (currentState.blendSource == source && currentState.blendDestination == destination)
        return;
    currentState.blendSource = source;
    currentState.blendDestination = destination;
    glBlendFunc(source, destination);
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
