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
    // For example, -5 becomes 0 and 7 stays 7; glViewport and glScissor reject negative sizes with
    // GL_INVALID_VALUE.
    return value < 0 ? 0 : value;
}

/// Sends the rectangle through `send` only when it differs from `cache`.
template <class Send> void setRect(int32_t* cache, int32_t x, int32_t y, int32_t width, int32_t height, Send send)
{
    // The size is clamped before the comparison, so a width of -3 and a width of 0 count as the
    // same rectangle.
    const int32_t rect[4] = {x, y, nonNegative(width), nonNegative(height)};
    if (cache[0] == rect[0] && cache[1] == rect[1] && cache[2] == rect[2] && cache[3] == rect[3])
        return;
    for (int i = 0; i < 4; ++i)
        cache[i] = rect[i];
    send(rect[0], rect[1], rect[2], rect[3]);
}

// The buffer calls of OpenGL 1.5, else those of GL_ARB_vertex_buffer_object,
// whose core names stay null before 1.5.
bool coreBuffers()
{
    // Both tests are needed: the version flag alone does not prove that the core entry point was
    // loaded.
    return GLEW_VERSION_1_5 && glGenBuffers != nullptr;
}

} // namespace

void resetGLState()
{
    // The copy changes only the record; OpenGL is not called.
    currentState = GL_State();
}

void switchCap(GLenum capability, bool enabled)
{
    if (enabled)
        enableCap(capability);
    else
        disableCap(capability);
}

void restoreGLState(const GL_State& saved)
{
    // Each saved capability goes through switchCap, so OpenGL hears only about the ones where the
    // record differs.
    for (const std::pair<const GLenum, bool>& entry : saved.capabilities)
        switchCap(entry.first, entry.second);
    // A capability the saved record never held counts as off there.
    for (const std::pair<const GLenum, bool>& entry : currentState.capabilities)
        if (entry.second && saved.capabilities.count(entry.first) == 0)
            disableCap(entry.first);
    // Cull face has no cached setter, so it is compared with the record here in the same way.
    if (currentState.cullFace != saved.cullFace)
    {
        currentState.cullFace = saved.cullFace;
        glCullFace(saved.cullFace);
    }
    // These setters go through the record too, so only the differing values reach OpenGL.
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
    // glViewport is passed straight in as the function that sends the rectangle.
    setRect(currentState.viewport, x, y, width, height, glViewport);
}

void setGLScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    setRect(currentState.scissor, x, y, width, height, glScissor);
}

void setGLClearColour(float red, float green, float blue, float alpha)
{
    float* cache = currentState.clearColour;
    // The colours are compared exactly, so any float difference at all causes a glClearColor call.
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

bool buffersAvailable()
{
    // Reports whether buffers exist at all; coreBuffers then picks between the core and the ARB
    // entry points for each call.
    return GLEW_ARB_vertex_buffer_object || glewIsSupported("GL_OES_vertex_buffer_object");
}

void genBuffer(GLuint* buffer)
{
    // The new name is not recorded anywhere, so binding it later goes through bindArrayBuffer or
    // bindElementBuffer.
    if (coreBuffers())
        glGenBuffers(1, buffer);
    else
        glGenBuffersARB(1, buffer);
}

void bindArrayBuffer(GLuint buffer)
{
    // The record is checked first, so binding the same buffer again costs no OpenGL call.
    if (currentState.arrayBuffer == buffer)
        return;
    currentState.arrayBuffer = buffer;
    if (coreBuffers())
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    else
        glBindBufferARB(GL_ARRAY_BUFFER, buffer);
}

void bindElementBuffer(GLuint buffer)
{
    if (currentState.elementBuffer == buffer)
        return;
    currentState.elementBuffer = buffer;
    if (coreBuffers())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    else
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void bufferData(GLenum target, GLsizeiptr size, const void* data)
{
    // The data is always uploaded with GL_STATIC_DRAW, and null data reserves `size` bytes without
    // filling them.
    if (coreBuffers())
        glBufferData(target, size, data, GL_STATIC_DRAW);
    else
        glBufferDataARB(target, size, data, GL_STATIC_DRAW);
}

void deleteBuffer(GLuint& buffer)
{
    // 0 means "no buffer", so an already-cleared handle is left alone.
    if (buffer == 0)
        return;
    // OpenGL may hand a deleted name to the next buffer: the record must forget it.
    if (currentState.arrayBuffer == buffer)
        currentState.arrayBuffer = 0;
    if (currentState.elementBuffer == buffer)
        currentState.elementBuffer = 0;
    if (coreBuffers())
        glDeleteBuffers(1, &buffer);
    else
        glDeleteBuffersARB(1, &buffer);
    // The caller's handle is zeroed, so a second deleteBuffer on it does nothing.
    buffer = 0;
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
