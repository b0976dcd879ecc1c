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

} // namespace gl2
} // namespace gfx
