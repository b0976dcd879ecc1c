#pragma once

#include "lang/float4x4.h"

#include <GL/glew.h>

#include <cstdint>
#include <map>

namespace gfx
{
namespace gl1
{

/// The fixed-function library's record of what OpenGL holds, through which
/// every enable, bind, matrix load and client array is sent only when it
/// differs. One process-wide copy, `currentState`; a value type.
class GL_State
{
public:
    static const int TEXTURE_UNITS = 8;
    /// Matrix-cache slots: modelview, projection, then the texture matrix of
    /// each unit.
    static const int MATRIX_SLOTS = 2 + TEXTURE_UNITS;

    /// Culling, depth test and depth writes on, blending off; the capability
    /// set with the fixed-function capabilities off but dithering and
    /// multisampling on, as a new OpenGL context has them.
    GL_State();

    /// Sends culling, depth and blending: the capabilities through the set,
    /// glCullFace, glDepthMask, glDepthFunc and glBlendFunc always.
    void apply(bool force) const;

    /// Whether `capability` is recorded as on; an absent one is added as off.
    bool isEnabled(GLenum capability);

    bool cullingEnabled;
    GLenum cullFace;
    bool depthTestEnabled;
    bool depthMask;
    GLenum depthFunction;
    bool blendingEnabled;
    GLenum blendSource;
    GLenum blendDestination;
    std::map<GLenum, bool> capabilities;
    float4x4 matrices[MATRIX_SLOTS];
    /// x, y, width, height as last sent to glViewport (bottom-left origin).
    int32_t viewport[4];
    /// x, y, width, height as last sent to glScissor.
    int32_t scissor[4];
    GLenum clientTextureUnit;
    GLenum activeTextureUnit;
    GLuint boundTextures[TEXTURE_UNITS];
    GLenum frontFace;
    bool vertexArray;
    bool normalArray;
    bool colourArray;
    GLenum matrixMode;
    GLenum requestedMatrixMode;
    bool textureCoordArrays[TEXTURE_UNITS];
    GLuint arrayBuffer;
    GLuint elementBuffer;
    float clearColour[4];
    float lineWidth;
};

/// What OpenGL holds now, as far as this library has sent it. Process-wide
/// and unguarded: OpenGL is used from one thread only.
extern GL_State currentState;

/// Turns the capability on when the record does not have it on. The keys
/// GL_TEXTURE_2D + n (n from 0 to 7) stand for 2D texturing on unit n, which
/// is made active first.
void enableCap(GLenum capability);
/// Turns the capability off when the record has it on; the same keys.
void disableCap(GLenum capability);
/// enableCap or disableCap.
void switchCap(GLenum capability, bool enabled);
/// Makes the record the default block without calling OpenGL.
void resetGLState();
/// Sends the capabilities, cull face, depth and blend settings of `saved`
/// through the record (see the other library's GL_State.h).
void restoreGLState(const GL_State& saved);

void setGLViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void setGLScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void setGLClearColour(float red, float green, float blue, float alpha);
void setGLDepthMask(bool enabled);
void setGLFrontFace(GLenum face);
void setGLDepthFunction(GLenum function);
void setGLBlendFunction(GLenum source, GLenum destination);
void setGLLineWidth(float width);
/// Unit 0 to 7.
void setActiveTextureUnit(int unit);
void setClientActiveTextureUnit(int unit);
/// Binds on the active unit.
void bindTexture2D(GLuint texture);
/// GL_VERTEX_ARRAY, GL_NORMAL_ARRAY or GL_COLOR_ARRAY.
void setClientArray(GLenum array, bool enabled);
/// The texture-coordinate array of `unit`, made the client-active unit first.
void setTextureCoordArray(int unit, bool enabled);
/// GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE for the next loadMatrixCached.
void requestMatrixMode(GLenum mode);
/// Loads the row-major engine matrix into the requested matrix (the active
/// unit's for GL_TEXTURE) unless its cache slot holds the same floats.
void loadMatrixCached(const float4x4& matrix);

/// Buffer-object calls: the core ones from OpenGL 1.5, else those of
/// GL_ARB_vertex_buffer_object, whose core names stay null before 1.5.
bool buffersAvailable();
void genBuffer(GLuint* buffer);
void bindArrayBuffer(GLuint buffer);
void bindElementBuffer(GLuint buffer);
void bufferData(GLenum target, GLsizeiptr size, const void* data);
/// Deletes the buffer and clears it from the record's bindings.
void deleteBuffer(GLuint& buffer);

} // namespace gl1
} // namespace gfx
