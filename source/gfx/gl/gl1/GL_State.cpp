/*
 * Keeps one process-wide record of the OpenGL fixed-function state and sends each change only when
 * it differs from that record. Every setter compares with currentState, updates the record, then
 * makes the GL call, so the record stays true only while all state changes go through these
 * functions. Per-unit 2D texturing is kept under keys GL_TEXTURE_2D + unit, and enabling one
 * changes the active texture unit as a side effect. Matrix loads take two calls: requestMatrixMode
 * names the target, then loadMatrixCached compares with a per-slot cache and calls glMatrixMode
 * only when a load is sent.
 */
#include "gfx/gl/gl1/GL_State.h"

#include <cstring>

namespace gfx
{
namespace gl1
{

GL_State currentState;

namespace
{

// Each of these gets an explicit off entry at construction; the GL_TEXTURE_2D + n entries are keys
// for unit n, which send turns into GL_TEXTURE_2D on that unit.
const GLenum INITIAL_CAPABILITIES[] = {GL_VERTEX_ARRAY,
                                       GL_NORMAL_ARRAY,
                                       GL_COLOR_ARRAY,
                                       GL_TEXTURE_COORD_ARRAY,
                                       GL_NORMALIZE,
                                       GL_RESCALE_NORMAL,
                                       GL_CLIP_PLANE0,
                                       GL_CLIP_PLANE1,
                                       GL_CLIP_PLANE2,
                                       GL_CLIP_PLANE3,
                                       GL_CLIP_PLANE4,
                                       GL_CLIP_PLANE5,
                                       GL_FOG,
                                       GL_LIGHTING,
                                       GL_COLOR_MATERIAL,
                                       GL_LIGHT0,
                                       GL_POINT_SMOOTH,
                                       GL_LINE_SMOOTH,
                                       GL_MULTISAMPLE,
                                       GL_SAMPLE_ALPHA_TO_ONE,
                                       GL_ALPHA_TEST,
                                       GL_COLOR_LOGIC_OP,
                                       GL_CULL_FACE,
                                       GL_POLYGON_OFFSET_FILL,
                                       GL_SAMPLE_ALPHA_TO_COVERAGE,
                                       GL_SAMPLE_COVERAGE,
                                       GL_SAMPLE_COVERAGE_INVERT,
                                       GL_TEXTURE_2D,
                                       GL_TEXTURE_2D + 1,
                                       GL_TEXTURE_2D + 2,
                                       GL_TEXTURE_2D + 3,
                                       GL_TEXTURE_2D + 4,
                                       GL_TEXTURE_2D + 5,
                                       GL_TEXTURE_2D + 6,
                                       GL_TEXTURE_2D + 7,
                                       GL_SCISSOR_TEST,
                                       GL_STENCIL_TEST,
                                       GL_DEPTH_TEST,
                                       GL_BLEND,
                                       GL_DITHER};

// 2D texturing per unit is recorded under GL_TEXTURE_2D + unit.
bool isTextureKey(GLenum capability)
{
    // Example: with TEXTURE_UNITS at 8, GL_TEXTURE_2D + 7 is a key and GL_TEXTURE_2D + 8 is not.
    return capability >= GL_TEXTURE_2D && capability < GL_TEXTURE_2D + GL_State::TEXTURE_UNITS;
}

// For a texture key, makes unit n active and then switches GL_TEXTURE_2D, which applies to the
// active unit; the active unit stays changed afterwards.
void send(GLenum capability, bool enabled)
{
    if (isTextureKey(capability))
    {
        setActiveTextureUnit(static_cast<int>(capability - GL_TEXTURE_2D));
        capability = GL_TEXTURE_2D;
    }
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// Maps a matrix mode to its cache slot: modelview 0, projection 1, and any other mode the texture
// matrix of the active unit, 2 + unit. Example: active unit GL_TEXTURE0 + 3 gives slot 5; a unit
// outside 0 to 7 gives -1 and the load is dropped.
int slotOf(GLenum mode)
{
    if (mode == GL_MODELVIEW)
        return 0;
    if (mode == GL_PROJECTION)
        return 1;
    const int unit = static_cast<int>(currentState.activeTextureUnit - GL_TEXTURE0);
    return unit >= 0 && unit < GL_State::TEXTURE_UNITS ? 2 + unit : -1;
}

} // namespace

GL_State::GL_State()
    : cullingEnabled(true), cullFace(GL_BACK), depthTestEnabled(true), depthMask(true),
      depthFunction(GL_LESS), blendingEnabled(false), blendSource(GL_ONE), blendDestination(GL_ZERO),
      capabilities(), viewport{-10000, -10000, 10000, 10000}, scissor{-10000, -10000, 10000, 10000},
      clientTextureUnit(GL_TEXTURE0), activeTextureUnit(GL_TEXTURE0), boundTextures(), frontFace(GL_CCW),
      vertexArray(false), normalArray(false), colourArray(false), matrixMode(GL_MODELVIEW),
      requestedMatrixMode(GL_MODELVIEW), textureCoordArrays(), arrayBuffer(0),
      elementBuffer(0), clearColour{0, 0, 0, 0}, lineWidth(1.0f)
{
    // Every cached matrix starts as identity, which is what a new context holds, so loading
    // identity into an untouched slot sends nothing.
    for (float4x4& m : matrices)
        m = float4x4(1.0f);
    for (GLenum capability : INITIAL_CAPABILITIES)
        capabilities[capability] = false;
    // A new context dithers and multisamples: the record says so, so that a
    // pass's request to stop dithering is sent.
    capabilities[GL_DITHER] = true;
    capabilities[GL_MULTISAMPLE] = true;
}

void GL_State::apply(bool) const
{
    // The settings come from this object but are written into currentState, so a saved copy can be
    // replayed through the shared record.
    GL_State& current = currentState;
    switchCap(GL_CULL_FACE, cullingEnabled);
    current.cullFace = cullFace;
    glCullFace(cullFace);
    switchCap(GL_DEPTH_TEST, depthTestEnabled);
    current.depthMask = depthMask;
    glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    current.depthFunction = depthFunction;
    glDepthFunc(depthFunction);
    switchCap(GL_BLEND, blendingEnabled);
    current.blendSource = blendSource;
    current.blendDestination = blendDestination;
    glBlendFunc(blendSource, blendDestination);
}

bool GL_State::isEnabled(GLenum capability)
{
    return capabilities[capability];
}

void enableCap(GLenum capability)
{
    // operator[] adds an absent key as off, so the first enable of an unlisted capability is
    // always sent.
    bool& enabled = currentState.capabilities[capability];
    if (!enabled)
    {
        enabled = true;
        send(capability, true);
    }
}

void disableCap(GLenum capability)
{
    // An absent key is added as off, so the first disable of an unlisted capability sends nothing.
    bool& enabled = currentState.capabilities[capability];
    if (enabled)
    {
        enabled = false;
        send(capability, false);
    }
}

void setGLLineWidth(float width)
{
    // Exact float comparison: only an identical width is skipped.
    if (currentState.lineWidth == width)
        return;
    currentState.lineWidth = width;
    glLineWidth(width);
}

void setActiveTextureUnit(int unit)
{
    // Example: unit 2 gives GL_TEXTURE0 + 2; a second call with 2 sends nothing.
    const GLenum target = GL_TEXTURE0 + static_cast<GLenum>(unit);
    if (currentState.activeTextureUnit == target)
        return;
    currentState.activeTextureUnit = target;
    glActiveTexture(target);
}

void setClientActiveTextureUnit(int unit)
{
    const GLenum target = GL_TEXTURE0 + static_cast<GLenum>(unit);
    if (currentState.clientTextureUnit == target)
        return;
    currentState.clientTextureUnit = target;
    glClientActiveTexture(target);
}

void bindTexture2D(GLuint texture)
{
    const int unit = static_cast<int>(currentState.activeTextureUnit - GL_TEXTURE0);
    // The binding is recorded per active unit; with an active unit outside 0 to 7 the call does
    // nothing.
    if (unit < 0 || unit >= GL_State::TEXTURE_UNITS || currentState.boundTextures[unit] == texture)
        return;
    currentState.boundTextures[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void setClientArray(GLenum array, bool enabled)
{
    // Any other array, GL_TEXTURE_COORD_ARRAY included, leaves flag null and the call does
    // nothing; texture coordinates go through setTextureCoordArray.
    bool* flag = array == GL_VERTEX_ARRAY   ? &currentState.vertexArray
                 : array == GL_NORMAL_ARRAY ? &currentState.normalArray
                 : array == GL_COLOR_ARRAY  ? &currentState.colourArray
                                            : nullptr;
    if (flag == nullptr || *flag == enabled)
        return;
    *flag = enabled;
    if (enabled)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

void setTextureCoordArray(int unit, bool enabled)
{
    if (unit < 0 || unit >= GL_State::TEXTURE_UNITS || currentState.textureCoordArrays[unit] == enabled)
        return;
    // The client-active unit is changed only when a change will be sent, since the client-state
    // call for texture coordinates applies to that unit.
    setClientActiveTextureUnit(unit);
    currentState.textureCoordArrays[unit] = enabled;
    if (enabled)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void requestMatrixMode(GLenum mode)
{
    // Only recorded; neither glMatrixMode nor a load happens until loadMatrixCached.
    currentState.requestedMatrixMode = mode;
}

void loadMatrixCached(const float4x4& matrix)
{
    const GLenum mode = currentState.requestedMatrixMode;
    const int slot = slotOf(mode);
    if (slot < 0)
        return;
    float4x4& cached = currentState.matrices[slot];
    // Bit for bit: a matrix that only compares equal (0 and -0) is sent.
    if (std::memcmp(cached.data(), matrix.data(), sizeof(float) * 16) == 0)
        return;
    cached = matrix;
    // glMatrixMode is sent only when a load actually happens, so a request whose matrix is
    // unchanged costs no GL call.
    if (currentState.matrixMode != mode)
    {
        currentState.matrixMode = mode;
        glMatrixMode(mode);
    }
    // OpenGL reads columns; the engine's matrices are row-major.
    glLoadMatrixf(matrix.transpose().data());
}

} // namespace gl1
} // namespace gfx
