/*
 * Defines the fixed-function shader templates and how a template or clone turns its parameters
 * into OpenGL fixed-function state. registerTemplates builds one shader per SHADER_TEMPLATES row
 * and applies that row's blend, and the context's createShader hands out clones of these. The
 * setters keep textures, colours, light, line width and alpha on each clone, while matrix setters
 * go straight to the context. begin flushes the batcher and marks the shared block begun,
 * beginPass then sets colour, both texture units, culling, blending, depth, lighting and finally
 * the model-view, and end clears the mark. Because Shared is one object per template, setBlend or
 * setSortMode on any clone changes the template and every other clone too.
 */
#include "gfx/gl/gl1/GL_Shader_Default.h"

#include "gfx/RenderBatcher.h"
#include "gfx/gl/GL_Context.h"
#include "gfx/gl/GL_Texture.h"
#include "gfx/gl/gl1/GL_State.h"
#include "gfx/gl/gl1/ModelView.h"

#include <cstring>

namespace gfx
{
namespace gl1
{

// Flags combine the Switch bits from the header: 0xC000 is TEXTURED plus NO_DEPTH, and 0x1C000
// adds NO_CULLING to that. createShader looks a template up by the exact basename given here. Rows
// with GL_ONE, GL_ZERO draw with blending off in beginPass.
const ShaderTemplate SHADER_TEMPLATES[13] = {
    {"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
    {"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
    {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"diff-plain", 0x3000, GL_ONE, GL_ZERO},
    {"diff-tex", 0x6000, GL_ONE, GL_ZERO},
    // Vertex colour, lighting and no depth, but not textured.
    {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite", 0x1C000, GL_ONE, GL_ZERO},
    {"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
    {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
    {"lines-debug", 0x9000, GL_ONE, GL_ZERO},
};

// Blend starts at GL_ONE, GL_ZERO, which registerTemplates overwrites from the template row just
// after construction.
GL_Shader_Default::Shared::Shared(GL_Context* context, uint32_t flags)
    : context(context), flags(flags), priority(0), blendSource(GL_ONE), blendDestination(GL_ZERO),
      sortMode(0), begun(false)
{
}

// The colours and the light start at OpenGL's own defaults (the specular
// colour at the material's), since a pass reads them before anyone sets them.
GL_Shader_Default::GL_Shader_Default(GL_Context* context, const std::string& name, uint32_t flags)
    : GL_Shader(context), shared(new Shared(context, flags)), baseMap(), secondMap(),
      lightPosition(0, 0, 1, 0), lightColour(1, 1, 1, 1), ambientColour(0, 0, 0, 1),
      diffuseColour(1, 1, 1, 1), specularColour(0, 0, 0, 1), scaleBias(1, 0, 0, 0), lineWidth(1.0f),
      alphaFactor(1.0f), name(name)
{
}

// Copies the Ptr to Shared rather than the block itself, so the copy and the original share
// switches, blend, priority, sort mode and the begun flag. The textures stay referenced by both
// until one replaces them.
GL_Shader_Default::GL_Shader_Default(const GL_Shader_Default& other)
    : GL_Shader(other.context), shared(other.shared), baseMap(other.baseMap), secondMap(other.secondMap),
      lightPosition(other.lightPosition), lightColour(other.lightColour), ambientColour(other.ambientColour),
      diffuseColour(other.diffuseColour), specularColour(other.specularColour), scaleBias(other.scaleBias),
      lineWidth(other.lineWidth), alphaFactor(other.alphaFactor), name(other.name)
{
}

GL_Shader_Default::~GL_Shader_Default() {}

// A clone starts from this shader's current parameters, not from the template's defaults.
Shader* GL_Shader_Default::clone()
{
    return new GL_Shader_Default(*this);
}

// Writes into Shared, so the change reaches the template and all its clones at once.
void GL_Shader_Default::setBlend(GLenum source, GLenum destination)
{
    shared->blendSource = source;
    shared->blendDestination = destination;
}

// A null name and any name other than these two are ignored. Setting a null texture releases the
// old one, and bindUnit then disables that unit.
void GL_Shader_Default::setTexture(const char* param, Texture* texture)
{
    if (param == nullptr)
        return;
    if (std::strcmp(param, "BASEMAP") == 0)
        baseMap = texture;
    else if (std::strcmp(param, "BASEMAP1") == 0)
        secondMap = texture;
}

// Nothing is stored on the shader; the matrix goes to the context at once. Ids not listed, and the
// name-based setMatrix, do nothing.
void GL_Shader_Default::setMatrix(ShaderParam id, const float4x4& m)
{
    GL_Context* owner = shared->context;
    switch (id)
    {
    case ShaderParam::WORLDTM:
        owner->setWorldMatrix(m);
        break;
    case ShaderParam::VIEWTM:
        owner->setViewMatrix(m);
        break;
    // The batcher hands the projection times the render state's matrix, so
    // a matrix other than the identity would compound batch after batch;
    // nothing in the program sets one.
    case ShaderParam::PROJTM:
        owner->setProjection(m);
        break;
    default:
        break;
    }
}

// The light colour and position have no names here; they come only through the ShaderParam
// overload.
void GL_Shader_Default::setVector(const char* param, const float4& v)
{
    if (param == nullptr)
        return;
    if (std::strcmp(param, "AMBIENTC") == 0)
        ambientColour = v;
    else if (std::strcmp(param, "DIFFUSEC") == 0)
        diffuseColour = v;
    else if (std::strcmp(param, "SPECULARC") == 0)
        specularColour = v;
    else if (std::strcmp(param, "SCALEBIAS") == 0)
        scaleBias = v;
}

// Every one of the eight light slots writes the single light, so the last slot set wins. For
// example, LIGHTP3 followed by LIGHTP0 leaves LIGHTP0's value. The camera position is passed to
// the sort only while the sort mode is non-zero.
void GL_Shader_Default::setVector(ShaderParam id, const float4& v)
{
    const int n = static_cast<int>(id);
    if (n >= static_cast<int>(ShaderParam::LIGHTP0) && n <= static_cast<int>(ShaderParam::LIGHTP7))
        lightPosition = v;
    else if (n >= static_cast<int>(ShaderParam::LIGHTC0) && n <= static_cast<int>(ShaderParam::LIGHTC7))
        lightColour = v;
    else if (id == ShaderParam::CAMERAP && shared->sortMode != 0)
        shared->context->getSortValues().camera = v;
}

// ALPHA_FACTOR scales the alpha, and for premultiplied blends also the RGB, in beginPass.
void GL_Shader_Default::setFloat(const char* param, float value)
{
    if (param == nullptr)
        return;
    if (std::strcmp(param, "LINE_WIDTH") == 0)
        lineWidth = value;
    else if (std::strcmp(param, "ALPHA_FACTOR") == 0)
        alphaFactor = value;
}

// Flushing first makes the batcher draw its pending geometry before this shader changes OpenGL
// state.
int GL_Shader_Default::begin()
{
    shared->context->getBatcher()->flush();
    shared->begun = true;
    return 1;
}

void GL_Shader_Default::end()
{
    shared->begun = false;
}

// Texturing stays on only for a TEXTURED template with a map set. Otherwise it binds 0 and
// disables the unit, so a map left from an earlier pass is not sampled.
void GL_Shader_Default::bindUnit(int unit, Texture* map)
{
    setActiveTextureUnit(unit);
    const GLenum key = GL_TEXTURE_2D + static_cast<GLenum>(unit);
    if ((shared->flags & TEXTURED) != 0 && map != nullptr)
    {
        enableCap(key);
        bindTexture2D(static_cast<GL_Texture*>(map)->getTextureName());
    }
    else
    {
        bindTexture2D(0);
        disableCap(key);
    }
}

void GL_Shader_Default::beginPass(int)
{
    const Shared& s = *shared;
    // Treated as premultiplied when the source factor is GL_ONE and the destination is not
    // GL_ZERO, as with sprite-alpha (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
    const bool premultiplied = s.blendSource == GL_ONE && s.blendDestination != GL_ZERO;

    // 1. Colour.
    float4 colour = (s.flags & VERTEX_COLOUR) != 0 ? float4(diffuseColour.x, diffuseColour.y, diffuseColour.z,
                                                            diffuseColour.w * alphaFactor)
                                                   : float4(1.0f, 1.0f, 1.0f, alphaFactor);
    // With GL_COLOR_MATERIAL on, the vertex colours also set the material colour that lighting
    // uses.
    if ((s.flags & VERTEX_COLOUR) != 0)
        enableCap(GL_COLOR_MATERIAL);
    else
        disableCap(GL_COLOR_MATERIAL);
    // For example, sprite-alpha without vertex colour and alphaFactor 0.5 turns (1, 1, 1, 0.5)
    // into (0.5, 0.5, 0.5, 0.5).
    if (premultiplied)
    {
        colour.x *= alphaFactor;
        colour.y *= alphaFactor;
        colour.z *= alphaFactor;
    }
    glColor4f(colour.x, colour.y, colour.z, colour.w);

    // 2. and 3. The base map on unit 0; the second map on unit 1 masks it:
    // unit 0's colour passes and the alphas multiply.
    bindUnit(0, baseMap.get());
    // Unit 1 is bound last and so stays the active unit, which makes the texture environment calls
    // below apply to unit 1.
    bindUnit(1, secondMap.get());
    // Without a second map, bindUnit has already disabled unit 1, so its environment plays no
    // part.
    if ((s.flags & TEXTURED) != 0 && secondMap)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    }

    // 4. and 5.
    enableCap(GL_NORMALIZE);
    // The line width comes from LINE_WIDTH, which starts at 1.
    disableCap(GL_DITHER);
    setGLLineWidth(lineWidth);

    // 6. Culling.
    if ((s.flags & NO_CULLING) != 0)
        disableCap(GL_CULL_FACE);
    else
        enableCap(GL_CULL_FACE);

    // 7. Blending.
    if (s.blendSource == GL_ONE && s.blendDestination == GL_ZERO)
        disableCap(GL_BLEND);
    else
    {
        // GL_ONE, GL_ZERO only replaces the target, so blending is off then; any other pair
        // enables it with the shared factors.
        enableCap(GL_BLEND);
        setGLBlendFunction(s.blendSource, s.blendDestination);
    }

    // 8. Depth.
    if ((s.flags & NO_DEPTH) != 0)
    {
        // With NO_DEPTH, geometry neither tests against nor writes depth, so it draws in
        // submission order.
        disableCap(GL_DEPTH_TEST);
        setGLDepthMask(false);
    }
    else
    {
        // Depth state is set in full each pass because an earlier NO_DEPTH pass may have turned it
        // off.
        enableCap(GL_DEPTH_TEST);
        setGLDepthFunction(GL_LESS);
        setGLDepthMask(true);
    }

    // 9. Lighting: the light position is given under the view matrix.
    if ((s.flags & LIGHTING) != 0)
    {
        // OpenGL transforms GL_POSITION by the model-view matrix current at the glLightfv call, so
        // the view matrix is loaded first. Step 10 replaces it for drawing afterwards. The default
        // position (0, 0, 1, 0) has w 0, which makes it a directional light.
        enableCap(GL_LIGHTING);
        enableCap(GL_LIGHT0);
        requestMatrixMode(GL_MODELVIEW);
        loadMatrixCached(s.context->getViewMatrix());
        const float noSpecular[4] = {0, 0, 0, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, &lightPosition.x);
        glLightfv(GL_LIGHT0, GL_AMBIENT, &ambientColour.x);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, &lightColour.x);
        // The light has no specular colour, so it adds no specular term whatever the material's
        // specular colour is.
        glLightfv(GL_LIGHT0, GL_SPECULAR, noSpecular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &specularColour.x);
    }
    else
        disableCap(GL_LIGHTING);

    // 10.
    loadModelViewScaleBias(s.context, scaleBias);
}

} // namespace gl1
} // namespace gfx
