#include "gfx/gl/GL_State.h"

namespace gfx
{
namespace gl2
{

GL_State currentState;

namespace
{

void switchCapability(GLenum capability, bool enabled)
{
    if (enabled)
        enableCap(capability);
    else
        disableCap(capability);
}

int32_t nonNegative(int32_t value)
{
    return value < 0 ? 0 : value;
}

} // namespace

void GL_State::apply(bool force) const
{
    GL_State& current = currentState;
    switchCapability(GL_CULL_FACE, cullingEnabled);
    if (force || current.cullFace != cullFace)
    {
        current.cullFace = cullFace;
        glCullFace(cullFace);
    }
    switchCapability(GL_DEPTH_TEST, depthTestEnabled);
    if (force || current.depthMask != depthMask)
    {
        current.depthMask = depthMask;
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    }
    if (force || current.depthFunction != depthFunction)
    {
        current.depthFunction = depthFunction;
        glDepthFunc(depthFunction);
    }
    switchCapability(GL_BLEND, blendingEnabled);
    if (force || current.blendSource != blendSource || current.blendDestination != blendDestination)
    {
        current.blendSource = blendSource;
        current.blendDestination = blendDestination;
        glBlendFunc(blendSource, blendDestination);
    }
    if (force || current.program != program)
    {
        current.program = program;
        glUseProgram(program);
    }
    if (force || current.blendEquation != blendEquation)
    {
        current.blendEquation = blendEquation;
        glBlendEquation(blendEquation);
    }
}

void enableCap(GLenum capability)
{
    bool& enabled = currentState.capabilities[capability];
    if (!enabled)
    {
        enabled = true;
        glEnable(capability);
    }
}

void disableCap(GLenum capability)
{
    bool& enabled = currentState.capabilities[capability];
    if (enabled)
    {
        enabled = false;
        glDisable(capability);
    }
}

void resetGLState()
{
    currentState = GL_State();
}

void setGLViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t rect[4] = {x, y, nonNegative(width), nonNegative(height)};
    int32_t* cache = currentState.viewport;
    if (cache[0] == rect[0] && cache[1] == rect[1] && cache[2] == rect[2] && cache[3] == rect[3])
        return;
    for (int i = 0; i < 4; ++i)
        cache[i] = rect[i];
    glViewport(rect[0], rect[1], rect[2], rect[3]);
}

void setGLScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t rect[4] = {x, y, nonNegative(width), nonNegative(height)};
    int32_t* cache = currentState.scissor;
    if (cache[0] == rect[0] && cache[1] == rect[1] && cache[2] == rect[2] && cache[3] == rect[3])
        return;
    for (int i = 0; i < 4; ++i)
        cache[i] = rect[i];
    glScissor(rect[0], rect[1], rect[2], rect[3]);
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

} // namespace gl2
} // namespace gfx
