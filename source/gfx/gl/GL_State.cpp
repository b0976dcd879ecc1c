/*
 * Holds the one process-wide record of OpenGL state and pushes state blocks into OpenGL through
 * it. Each step updates the record first and then calls OpenGL, so the two agree as long as every
 * change goes through these functions.
 */
#include "gfx/gl/GL_State.h"

namespace gfx
{
namespace gl2
{

GL_State currentState;

void GL_State::apply(bool force) const
{
    GL_State& current = currentState;
    // switchCap ignores `force`, so a capability is sent only when the record disagrees.
    switchCap(GL_CULL_FACE, cullingEnabled);
    if (force || current.cullFace != cullFace)
    {
        current.cullFace = cullFace;
        glCullFace(cullFace);
    }
    switchCap(GL_DEPTH_TEST, depthTestEnabled);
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
    switchCap(GL_BLEND, blendingEnabled);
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
    // operator[] adds an unknown capability as off, so the first enable always calls glEnable and
    // the first disable sends nothing.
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
