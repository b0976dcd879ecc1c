#pragma once

#include "lang/float4x4.h"

#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <string>

namespace gfx
{
namespace gl2
{

/// An OpenGL render-state block. One serves as the library's record of what
/// OpenGL currently holds (`currentState`), through which every state change
/// is sent only when it differs, and as the copies the context saves and
/// restores. A value type.
class GL_State
{
public:
    static const int TEXTURE_UNITS = 8;

    /// OpenGL's own defaults for the fields it shares with this block, with
    /// culling, depth test and depth writes on; the viewport and scissor
    /// caches hold a rectangle nobody sets, so the first setter always sends.
    GL_State();

    /// One pass key of an effect file, such as EnableBlending = TRUE; keys
    /// and values are case-sensitive. Throws gfx::GraphicsException
    /// "Unsupported key \"{0}\"" or "Unsupported value \"{0}\"".
    void setProperty(const std::string& key, const std::string& value);

    /// Sends culling, depth and blending settings and the program through
    /// `currentState`: each only when it differs, or with `force` even then;
    /// capabilities only ever when `currentState` disagrees.
    void apply(bool force) const;

    /// Whether `capability` is recorded as on; an absent one is added as off.
    bool isEnabled(GLenum capability);

    bool cullingEnabled;
    GLenum cullFace;
    bool depthTestEnabled;
    bool depthMask;
    GLenum depthFunction;
    bool blendingEnabled;
    GLenum blendEquation;
    GLenum blendSource;
    GLenum blendDestination;
    GLuint program;
    std::map<GLenum, bool> capabilities;
    float4x4 matrices[10];
    /// x, y, width, height as last sent to glViewport (bottom-left origin).
    int32_t viewport[4];
    /// x, y, width, height as last sent to glScissor.
    int32_t scissor[4];
    GLenum clientTextureUnit;
    GLenum activeTextureUnit;
    GLuint boundTextures[TEXTURE_UNITS];
    GLenum frontFace;
    uint8_t flags[11];
    GLuint arrayBuffer;
    GLuint elementBuffer;
    float clearColour[4];
    float oneFloat;
};

/// What OpenGL holds now, as far as this library has sent it. Process-wide
/// and unguarded: OpenGL is used from one thread only.
extern GL_State currentState;

/// Turns the capability on when the record does not have it on.
void enableCap(GLenum capability);
/// Turns the capability off when the record has it on.
void disableCap(GLenum capability);
/// enableCap or disableCap.
void switchCap(GLenum capability, bool enabled);
/// Makes the record the default block without calling OpenGL: a new OpenGL
/// context starts from OpenGL's defaults, whatever an earlier one was left in.
void resetGLState();
/// Sends the capabilities, cull face, depth and blend settings of `saved`
/// through the record, so that OpenGL holds what the record then says; the
/// bindings, program and other caches keep describing what OpenGL holds.
void restoreGLState(const GL_State& saved);

// Setters through the record; each calls OpenGL only for a new value.
/// x, y from the bottom left; a negative width or height becomes 0.
void setGLViewport(int32_t x, int32_t y, int32_t width, int32_t height);
/// x, y from the bottom left; a negative width or height becomes 0.
void setGLScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void setGLClearColour(float red, float green, float blue, float alpha);
void setGLDepthMask(bool enabled);
void setGLFrontFace(GLenum face);
void setGLDepthFunction(GLenum function);
void setGLBlendFunction(GLenum source, GLenum destination);

/// Buffer-object calls: the core ones from OpenGL 1.5, else those of
/// GL_ARB_vertex_buffer_object; binds go through the record.
bool buffersAvailable();
void genBuffer(GLuint* buffer);
void bindArrayBuffer(GLuint buffer);
void bindElementBuffer(GLuint buffer);
void bufferData(GLenum target, GLsizeiptr size, const void* data);
/// Deletes the buffer and clears it from the record's bindings.
void deleteBuffer(GLuint& buffer);

} // namespace gl2
} // namespace gfx
