/*
 * Checks the fixed-function state each shader template leaves behind after a pass, and how shader
 * parameters, primitives and sorting reach OpenGL. Each test asks the fixture's context for a
 * template by name and sets parameters on the returned shader. It then runs begin, beginPass(0),
 * an optional draw, endPass and end through onePass, and reads the result back with glIsEnabled,
 * glGet queries, readPixel or the context's statistics. Several tests rely on the library
 * remembering what it last sent, so state changed directly through OpenGL survives a pass that has
 * nothing new to send. Matrices read from OpenGL are column-major, so a translation appears in
 * elements 12 to 14.
 */
#include "gfx/gl/GLDrawSupport.h"

#include "gfx/RenderStatistics.h"
#include "gfx/Texture.h"

using GL1Draw = gltest::GLDrawFixture;
using gltest::floats;
using gltest::H;
using gltest::onePass;
using gltest::texturingOn;
using gltest::W;
using gltest::readPixel;

namespace
{

float4x4 translation(float x, float y, float z)
{
    // Set through m(row, column), the offset goes in the fourth column. Read back from OpenGL,
    // those values land in elements 12, 13 and 14, as the modelview checks below expect.
    float4x4 m(1.0f);
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

// OpenGL's column-major matrix applied to v.
float4 applyGL(const std::vector<float>& m, const float4& v)
{
    // Element 4 * column + row. With v.w at 1, elements 12 to 14 add the translation: a matrix
    // with m[12] = 5 maps (1, 0, 0, 1) to (6, 0, 0, 1).
    return float4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                  m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                  m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                  m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

GLint integer(GLenum query)
{
    // Starts at -1, so a query that writes nothing shows up as -1.
    GLint value = -1;
    glGetIntegerv(query, &value);
    return value;
}

TEST_F(GL1Draw, EachTemplateLeavesItsFixedFunctionState)
{
    struct Case
    {
        const char* name;
        bool blend;
        GLenum source, destination;
        bool depth, culling, lighting, colourMaterial, textured;
    };
    // Fields in order: blending, then source and destination factors (checked only when blending),
    // depth test together with depth writes, culling, lighting, colour material, and texturing
    // once maps are set. Every template that blends has depth testing off.
    const Case cases[] = {
        {"unlit-plain", false, 0, 0, true, true, false, true, false},
        {"unlit-tex", false, 0, 0, true, true, false, false, true},
        {"unlit-tex-alpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, false, false, true},
        {"diff-plain", false, 0, 0, true, true, true, true, false},
        {"diff-tex", false, 0, 0, true, true, true, false, true},
        {"diff-tex-alpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, true, true, false},
        {"sprite", false, 0, 0, false, false, false, false, true},
        {"sprite-alpha", true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false, false, false, false, true},
        {"sprite-straightalpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, false, false,
         true},
        {"sprite-plain", false, 0, 0, false, false, false, true, false},
        {"sprite-alphaplain", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, false, true, false},
        {"sprite-alpha-reversed", true, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, false, false, false, false,
         true},
        {"lines-debug", false, 0, 0, false, true, false, true, false},
    };
    // One 4 x 4 texture serves as both BASEMAP and BASEMAP1 in the runs with maps.
    lang::Ptr<gfx::Texture> texture(context->createTexture(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    for (const Case& c : cases)
        for (bool maps : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (maps ? " with maps" : " without maps"));
            // The templates run one after another on one context, so each pass must undo whatever
            // the previous template enabled.
            lang::Ptr<gfx::Shader> shader(context->createShader(c.name, 0));
            if (maps)
            {
                shader->setTexture("BASEMAP", texture.get());
                shader->setTexture("BASEMAP1", texture.get());
            }
            onePass(*shader);
            EXPECT_EQ(c.blend, glIsEnabled(GL_BLEND) == GL_TRUE);
            if (c.blend)
            {
                EXPECT_EQ(static_cast<GLint>(c.source), integer(GL_BLEND_SRC));
                EXPECT_EQ(static_cast<GLint>(c.destination), integer(GL_BLEND_DST));
            }
            EXPECT_EQ(c.depth, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
            // Depth writes follow the depth test: a template without depth testing also masks
            // depth writes.
            EXPECT_EQ(c.depth ? GL_TRUE : GL_FALSE, integer(GL_DEPTH_WRITEMASK));
            if (c.depth)
            {
                // Whenever depth testing is on, the comparison is GL_LESS.
                EXPECT_EQ(GL_LESS, integer(GL_DEPTH_FUNC));
            }
            EXPECT_EQ(c.culling, glIsEnabled(GL_CULL_FACE) == GL_TRUE);
            EXPECT_EQ(c.lighting, glIsEnabled(GL_LIGHTING) == GL_TRUE);
            // A template without lighting switches off lighting only.
            if (c.lighting)
            {
                EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
            }
            EXPECT_EQ(c.colourMaterial, glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE);
            // Normalize on and dithering off hold for every template.
            EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
            EXPECT_FALSE(glIsEnabled(GL_DITHER));
            // Unit 1 stays the active unit after a pass.
            EXPECT_EQ(GL_TEXTURE1, integer(GL_ACTIVE_TEXTURE));
            // texturingOn(u, 1) checks unit u and then makes unit 1 active again, which keeps the
            // active unit where the library's record has it.
            EXPECT_EQ(c.textured && maps, texturingOn(0, 1));
            EXPECT_EQ(c.textured && maps, texturingOn(1, 1));
        }
}

TEST_F(GL1Draw, PassSendsTheColourOfItsSwitchesAndAlphaFactor)
{
    struct Case
    {
        const char* name;
        float alpha;
        float r, g, b, a;
    };
    // alpha is the ALPHA_FACTOR that is set; r, g, b and a are the current colour expected after
    // beginPass. Only sprite-alpha, whose source factor is GL_ONE, scales colour as well as alpha,
    // so 0.5 gives four 0.5s. The others keep white and carry the factor in alpha alone.
    const Case cases[] = {
        {"sprite-alpha", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
        {"sprite-straightalpha", 0.5f, 1.0f, 1.0f, 1.0f, 0.5f},
        // Its source factor is not GL_ONE: not premultiplied.
        {"sprite-alpha-reversed", 0.5f, 1.0f, 1.0f, 1.0f, 0.5f},
        {"sprite", 0.5f, 1.0f, 1.0f, 1.0f, 0.5f},
        // Vertex colour: the diffuse colour, white until set.
        {"unlit-plain", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"sprite-alphaplain", 0.25f, 1.0f, 1.0f, 1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<gfx::Shader> shader(context->createShader(c.name, 0));
        shader->setFloat("ALPHA_FACTOR", c.alpha);
        shader->begin();
        shader->beginPass(0);
        // Read before any draw: a colour array leaves the current colour undefined.
        EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), floats(GL_CURRENT_COLOR, 4));
        shader->endPass();
        shader->end();
    }
    lang::Ptr<gfx::Shader> diffuse(context->createShader("unlit-plain", 0));
    // DIFFUSEC sets unlit-plain's vertex colour. The factor multiplies only its alpha: 1 x 0.5
    // gives 0.5, while the colour stays 0.25, 0.5, 0.75.
    diffuse->setVector("DIFFUSEC", float4(0.25f, 0.5f, 0.75f, 1.0f));
    diffuse->setFloat("ALPHA_FACTOR", 0.5f);
    diffuse->begin();
    diffuse->beginPass(0);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}), floats(GL_CURRENT_COLOR, 4));
    diffuse->endPass();
    diffuse->end();
}

TEST_F(GL1Draw, UnchangedSecondPassLoadsNoMatrixAndSendsNoCapability)
{
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite", 0));
    // A world translation of (1, 2, 3). With no view matrix set here, the modelview read back
    // carries it in elements 12 to 14.
    shader->setMatrix(gfx::ShaderParam::WORLDTM, translation(1, 2, 3));
    onePass(*shader);
    const std::vector<float> loaded = floats(GL_MODELVIEW_MATRIX, 16);
    EXPECT_EQ(1.0f, loaded[12]);
    EXPECT_EQ(2.0f, loaded[13]);
    EXPECT_EQ(3.0f, loaded[14]);

    // Behind the library's back: a pass that changes nothing sends nothing,
    // so these survive it.
    const float direct[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(direct);
    glDisable(GL_NORMALIZE);
    onePass(*shader);
    // Had the pass reloaded WORLDTM, element 12 would read 1 rather than 5.
    EXPECT_EQ(std::vector<float>(direct, direct + 16), floats(GL_MODELVIEW_MATRIX, 16));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));

    // A changed world matrix is loaded again.
    shader->setMatrix(gfx::ShaderParam::WORLDTM, translation(4, 0, 0));
    onePass(*shader);
    // The new translation's x of 4 shows up in element 12.
    EXPECT_EQ(4.0f, floats(GL_MODELVIEW_MATRIX, 16)[12]);
    // Normalize is turned back on to match what the library's record still holds, so later passes
    // in this fixture are not misled.
    glEnable(GL_NORMALIZE);
}

TEST_F(GL1Draw, ScaleAndBiasScaleTheVertexAndAddTheBias)
{
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite", 0));
    float4x4 view(1.0f);
    view(0, 0) = 3.0f;
    shader->setMatrix(gfx::ShaderParam::VIEWTM, view);
    shader->setMatrix(gfx::ShaderParam::WORLDTM, translation(1, 2, 3));
    // A SCALEBIAS of (2, 10, 0, 0). The expected values below show the vertex scaled by 2 with 10
    // added to x.
    shader->setVector("SCALEBIAS", float4(2, 10, 0, 0));
    onePass(*shader);
    // The modelview holds view x world x scale-and-bias, and applyGL applies it the way OpenGL
    // would.
    const std::vector<float> m = floats(GL_MODELVIEW_MATRIX, 16);
    struct Case
    {
        float4 v, expected;
    };
    // view x world x (2v + (10, 0, 0)).
    const Case cases[] = {
        {float4(0, 0, 0, 1), float4(33, 2, 3, 1)},
        {float4(1, 1, 1, 1), float4(39, 4, 5, 1)},
        {float4(-5, 0.5f, 2, 1), float4(3, 3, 7, 1)},
    };
    // Traced for (1, 1, 1, 1): 2v + (10, 0, 0) = (12, 2, 2); the world translation gives (13, 4,
    // 5); the view's x scale of 3 gives (39, 4, 5). For the origin the same steps give (11, 2, 3)
    // and then 33.
    for (const Case& c : cases)
    {
        const float4 seen = applyGL(m, c.v);
        EXPECT_FLOAT_EQ(c.expected.x, seen.x);
        EXPECT_FLOAT_EQ(c.expected.y, seen.y);
        EXPECT_FLOAT_EQ(c.expected.z, seen.z);
        EXPECT_FLOAT_EQ(c.expected.w, seen.w);
    }
}

TEST_F(GL1Draw, SortModeIsSharedByATemplateAndAllItsClones)
{
    lang::Ptr<gfx::Shader> a(context->createShader("sprite", 0));
    lang::Ptr<gfx::Shader> b(context->createShader("sprite", 0));
    lang::Ptr<gfx::Shader> other(context->createShader("sprite-alpha", 0));
    // A sort mode set on one clone shows on its sibling, on a later clone from the context and on
    // a clone of a clone, but not on a different template.
    a->setSortMode(1);
    EXPECT_EQ(1, b->getSortMode());
    EXPECT_EQ(1, lang::Ptr<gfx::Shader>(context->createShader("sprite", 0))->getSortMode());
    lang::Ptr<gfx::Shader> ofClone(b->clone());
    EXPECT_EQ(1, ofClone->getSortMode());
    EXPECT_EQ(0, other->getSortMode());
    // The priority stays 0 after setSortMode.
    EXPECT_EQ(0, a->getPriority());
    // Names, unlike sort modes, are kept per clone.
    a->setName("renamed");
    EXPECT_EQ("renamed", a->getName());
    EXPECT_EQ("sprite", b->getName());
}

TEST_F(GL1Draw, UnknownParametersChangeNothingAndGettersGiveZeros)
{
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite-alpha", 0));
    lang::Ptr<gfx::Texture> texture(context->createTexture(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    shader->setFloat("ALPHA_FACTOR", 0.5f);
    // Unknown names, a null name, parameters the template does not use and out-of-range enum
    // values must all pass without throwing.
    shader->setTexture("NOPE", texture.get());
    shader->setTexture(gfx::ShaderParam::TIME, texture.get());
    shader->setTexture(nullptr, texture.get());
    shader->setFloat("NOPE", 3.0f);
    shader->setFloat(gfx::ShaderParam::TIME, 3.0f);
    shader->setFloat(nullptr, 3.0f);
    shader->setVector("NOPE", float4(1, 2, 3, 4));
    shader->setVector(gfx::ShaderParam::VIEWPROJTM, float4(1, 2, 3, 4));
    shader->setVector(static_cast<gfx::ShaderParam>(99), float4(1, 2, 3, 4));
    shader->setMatrix("WORLDTM", translation(9, 9, 9));
    shader->setMatrix(gfx::ShaderParam::TOTALTM, translation(9, 9, 9));
    shader->setMatrix(static_cast<gfx::ShaderParam>(-3), translation(9, 9, 9));
    // A null matrix array with a count of 4 is accepted too.
    shader->setMatrixArray(gfx::ShaderParam::BONEWORLDTM, nullptr, 4);
    // Any technique name is reported as present and selected.
    shader->setTechnique("anything");
    EXPECT_TRUE(shader->hasTechnique("anything"));
    EXPECT_TRUE(shader->isTechniqueSelected());
    // The getters give nothing back: a null texture and zeros, even for the ALPHA_FACTOR set to
    // 0.5 above.
    EXPECT_EQ(nullptr, shader->getTexture("BASEMAP"));
    EXPECT_EQ(0.0f, shader->getFloat("ALPHA_FACTOR"));
    const float4 v = shader->getVector("SCALEBIAS");
    EXPECT_EQ(0.0f, v.x + v.y + v.z + v.w);
    const float4x4 m = shader->getMatrix("WORLDTM");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(0.0f, m(r, c));
    onePass(*shader);
    // The pass still used that factor: sprite-alpha premultiplies, so 0.5 gives four 0.5s.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}), floats(GL_CURRENT_COLOR, 4));
    // The texture set under NOPE and TIME reached no unit.
    EXPECT_FALSE(texturingOn(0, 1));
    const std::vector<float> modelView = floats(GL_MODELVIEW_MATRIX, 16);
    // The WORLDTM set by name with translation(9, 9, 9) was ignored as well, leaving x translation
    // 0.
    EXPECT_EQ(0.0f, modelView[12]);
}

TEST_F(GL1Draw, TextureDroppedWhileSetStaysUsableByThePass)
{
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite-straightalpha", 0));
    // Maps are set on the clone only. The scope below ends the local Ptrs to both images before
    // anything is drawn.
    lang::Ptr<gfx::Shader> clone(shader->clone());
    {
        lang::Ptr<gfx::Image> mask =
            gltest::flatImage(*context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {9, 9, 9, 255});
        clone->setTexture("BASEMAP1", mask->getTexture());
        lang::Ptr<gfx::Image> base =
            gltest::flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {0, 255, 0});
        clone->setTexture("BASEMAP", base->getTexture());
    }
    gfx::Primitive* primitive = gltest::twoMapQuad(*context);
    context->clear(0xFF0000FF, true, true, false);
    onePass(*clone, [&] { primitive->render(); });
    EXPECT_TRUE(texturingOn(1, 1));
    // The mask's alpha is 255, so the green base shows at the centre, not the mask's 9, 9, 9.
    EXPECT_PIXEL(readPixel(W / 2, H / 2, H), 0, 255, 0);
    // The template itself holds no maps.
    onePass(*shader);
    EXPECT_FALSE(texturingOn(0, 1));
    EXPECT_FALSE(texturingOn(1, 1));
}

TEST_F(GL1Draw, MaskedDrawTakesColourFromTheBaseAndAlphaFromBoth)
{
    // A directory prefix still resolves to sprite-straightalpha.
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/sprite-straightalpha", 0));
    lang::Ptr<gfx::Image> base =
        gltest::flatImage(*context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {255, 0, 0, 255});
    lang::Ptr<gfx::Image> mask(context->createImage(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    std::vector<uint8_t> maskPixels;
    for (int i = 0; i < 16; ++i)
    {
        // Left half opaque, right half clear; the mask's colour must not show.
        const uint8_t a = (i % 4) < 2 ? 255 : 0;
        maskPixels.insert(maskPixels.end(), {0, 40, 200, a});
    }
    // A pitch of 16 bytes: four pixels of four bytes per row.
    mask->setData(0, 0, maskPixels.data(), 16, 0, 4, 4, gfx::SurfaceFormat::A8B8G8R8);
    gfx::Primitive* primitive = gltest::twoMapQuad(*context);
    effect->setTexture("BASEMAP", base->getTexture());
    effect->setTexture("BASEMAP1", mask->getTexture());
    // Identity projection, world and view, so vertex positions reach clip space unchanged.
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::VIEWTM, float4x4(1.0f));
    primitive->setShader(effect.get());
    for (float alpha : {1.0f, 0.5f})
    {
        SCOPED_TRACE(alpha);
        context->clear(0xFF0000FF, true, true, false);
        effect->setFloat("ALPHA_FACTOR", alpha);
        onePass(*effect, [&] { primitive->render(); });
        // At factor 0.5, red over blue gives 128, 0, 127 where the mask is opaque.
        if (alpha == 1.0f)
            EXPECT_PIXEL(readPixel(8, H / 2, H), 255, 0, 0);
        else
            EXPECT_PIXEL(readPixel(8, H / 2, H), 128, 0, 127);
        // Near the right edge the mask's alpha is 0, so the clear colour stays whatever the
        // factor.
        EXPECT_PIXEL(readPixel(W - 12, H / 2, H), 0, 0, 255);
    }
    // Detached so the primitive keeps no pointer to the effect once it is released at the end of
    // the test.
    primitive->setShader(nullptr);
}

TEST_F(GL1Draw, PrimitiveDrawsColoursAndTextureThenDisablesItsArrays)
{
    lang::Ptr<gfx::Image> cyan =
        gltest::flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {0, 255, 255});
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    format.setSpecularFormat(gfx::VertexFormat::V4_8);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    // Both usage values must draw the same picture and leave the same state.
    for (int usage : {0, 4})
    {
        SCOPED_TRACE(usage);
        lang::Ptr<gfx::Primitive> primitive(
            context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 4, 6, usage));
        const float4 positions[4] = {float4(-1, 1, 0, 1), float4(1, 1, 0, 1), float4(-1, -1, 0, 1),
                                     float4(1, -1, 0, 1)};
        // Diffuse and specular colours are given as 0 to 255 per channel.
        const float4 yellow[4] = {float4(255, 255, 0, 255), float4(255, 255, 0, 255),
                                  float4(255, 255, 0, 255), float4(255, 255, 0, 255)};
        const float4 coords[4] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0),
                                  float4(1, 1, 0, 0)};
        const int32_t indices[6] = {0, 1, 2, 2, 1, 3};
        primitive->lock(gfx::ContextObject::LOCK_WRITE);
        primitive->setPositions(0, positions, 4);
        primitive->setDiffuseColours(0, yellow, 4);
        primitive->setSpecularColours(0, yellow, 4);
        primitive->setTextureCoordinates(0, 0, coords, 4);
        primitive->setIndices(0, indices, 6);
        primitive->setIndexRangeBegin(0);
        primitive->setIndexRangeEnd(6);
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(4);
        primitive->unlock();
        lang::Ptr<gfx::Shader> shader(context->createShader("sprite", 0));
        shader->setTexture("BASEMAP", cyan->getTexture());
        context->clear(0xFF000000, true, true, false);
        // Statistics are reset right before the pass, so the counts cover this one render.
        context->statistics.reset();
        onePass(*shader, [&] { primitive->render(); });
        // Yellow vertices modulate the cyan texture.
        EXPECT_PIXEL(readPixel(W / 2, H / 2, H), 0, 255, 0);
        // Six indices give two triangles over four vertices in one draw call.
        EXPECT_EQ(1, context->statistics.get(gfx::RenderStatistics::DRAW_CALLS));
        EXPECT_EQ(2, context->statistics.get(gfx::RenderStatistics::TRIANGLES));
        EXPECT_EQ(4, context->statistics.get(gfx::RenderStatistics::VERTICES));
        // After rendering, every client array is off again, including texture coordinates on each
        // of units 0 to 7.
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_SECONDARY_COLOR_ARRAY));
        for (int unit = 0; unit < 8; ++unit)
        {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
        }
        // Client unit 0 is restored after the loop.
        glClientActiveTexture(GL_TEXTURE0);
    }
}

TEST_F(GL1Draw, TriangleStripCountsItsVerticesAndTriangles)
{
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_STRIP, format, 6, 0, 4));
    const float4 positions[6] = {float4(-1, 1, 0, 1), float4(-1, -1, 0, 1), float4(0, 1, 0, 1),
                                 float4(0, -1, 0, 1), float4(1, 1, 0, 1),   float4(1, -1, 0, 1)};
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 6);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(6);
    primitive->unlock();
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite-plain", 0));
    context->clear(0xFF000000, true, true, false);
    context->statistics.reset();
    onePass(*shader, [&] { primitive->render(); });
    EXPECT_EQ(6, context->statistics.get(gfx::RenderStatistics::VERTICES));
    // A strip of 6 vertices makes 6 - 2 = 4 triangles.
    EXPECT_EQ(4, context->statistics.get(gfx::RenderStatistics::TRIANGLES));
    EXPECT_EQ(1, context->statistics.get(gfx::RenderStatistics::DRAW_CALLS));
    // No colour array: white from the diffuse colour.
    EXPECT_PIXEL(readPixel(W / 4, H / 2, H), 255, 255, 255);
}

TEST_F(GL1Draw, PrimitiveScaleAndBiasBecomesTheTextureMatrix)
{
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 3, 0, 4));
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(3);
    primitive->unlock();
    lang::Ptr<gfx::Shader> shader(context->createShader("sprite", 0));
    // A scale of 2 and a bias of (0.25, 0.5): s and t are scaled by 2, and the bias lands in
    // elements 12 and 13. The fourth component, 7, appears nowhere in the matrix.
    primitive->setScaleBias(float4(2, 0.25f, 0.5f, 7));
    onePass(*shader, [&] { primitive->render(); });
    EXPECT_EQ((std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1}),
              floats(GL_TEXTURE_MATRIX, 16));
    // A scale of 1 with zero bias gives back the identity, so the previous draw's matrix is
    // replaced, not kept.
    primitive->setScaleBias(float4(1, 0, 0, 0));
    onePass(*shader, [&] { primitive->render(); });
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
              floats(GL_TEXTURE_MATRIX, 16));
}

TEST_F(GL1Draw, LightingTemplateLoadsTheLightUnderTheViewMatrix)
{
    lang::Ptr<gfx::Shader> shader(context->createShader("diff-plain", 0));
    // A view translation of 5 in z.
    shader->setMatrix(gfx::ShaderParam::VIEWTM, translation(0, 0, 5));
    shader->setVector(gfx::ShaderParam::LIGHTP3, float4(1, 2, 3, 1));
    shader->setVector(gfx::ShaderParam::LIGHTC0, float4(0.5f, 0.25f, 1, 1));
    shader->setVector("AMBIENTC", float4(0.1f, 0.2f, 0.3f, 1));
    onePass(*shader);
    // OpenGL keeps the position in eye coordinates.
    std::vector<float> position(4, -1.0f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
    // The light at (1, 2, 3), moved 5 in z by the view, reads back as (1, 2, 8).
    EXPECT_EQ((std::vector<float>{1, 2, 8, 1}), position);
    std::vector<float> diffuse(4, -1.0f);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 1, 1}), diffuse);
    std::vector<float> ambient(4, -1.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient.data());
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 1}), ambient);
    std::vector<float> specular(4, -1.0f);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
    // Material specular reads black with alpha 1.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), specular);
}

} // namespace

namespace
{

// The templates fill no sort matrix of their own: the sort places triangles
// with the world matrix set through WORLDTM and the camera from CAMERAP.
TEST_F(GL1Draw, SortedDrawUsesTheWorldMatrixAndCameraPoint)
{
    // sprite-plain has depth testing off, so draw order alone decides the colour at (8, 8). With
    // this sort mode, rendering rewrites the index order, which getIndices reads back below.
    lang::Ptr<gfx::Shader> effect(context->createShader("sprite-plain", 0));
    effect->setSortMode(2);
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 6, 6, 0));
    // Two triangles over the same pixels: green at z 0.5, red at z -0.5.
    const float4 positions[6] = {float4(-1, -1, 0.5f, 1),  float4(3, -1, 0.5f, 1),  float4(-1, 3, 0.5f, 1),
                                 float4(-1, -1, -0.5f, 1), float4(3, -1, -0.5f, 1), float4(-1, 3, -0.5f, 1)};
    const float4 green(0, 255, 0, 255), red(255, 0, 0, 255);
    const float4 colours[6] = {green, green, green, red, red, red};
    // The red triangle is stored first, so an unsorted render would put index 3 first.
    const int32_t indices[6] = {3, 4, 5, 0, 1, 2};
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 6);
    primitive->setDiffuseColours(0, colours, 6);
    primitive->setIndices(0, indices, 6);
    primitive->setIndexRangeBegin(0);
    primitive->setIndexRangeEnd(6);
    primitive->unlock();
    primitive->setShader(effect.get());
    struct Case
    {
        const char* name;
        float worldZ;
        float cameraZ;
        int firstIndex;
        int r, g, b;
    };
    // Nearest first, so the farther triangle ends on top.
    const Case cases[] = {
        {"camera below: red nearer, green drawn last", 0.0f, -10.0f, 3, 0, 255, 0},
        {"camera above: green nearer, red drawn last", 0.0f, 10.0f, 0, 255, 0, 0},
        // Flipping z through the world matrix swaps which one is nearer.
        {"world flips z", -1.0f, 10.0f, 3, 0, 255, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float4x4 world(1.0f);
        // A worldZ of -1 mirrors z through the world matrix; 0 keeps the identity.
        if (c.worldZ != 0.0f)
            world(2, 2) = c.worldZ;
        effect->setMatrix(gfx::ShaderParam::WORLDTM, world);
        effect->setVector(gfx::ShaderParam::CAMERAP, float4(0, 0, c.cameraZ, 1));
        context->clear(0xFF000000, true, true, false);
        onePass(*effect, [&] { primitive->render(); });
        int32_t sorted[6];
        primitive->getIndices(0, sorted, 6);
        // A firstIndex of 3 means red was drawn first, so green ends on top. For the flipped
        // world, green sits at z -0.5 and the camera at 10 is nearer red, giving the same order.
        EXPECT_EQ(c.firstIndex, sorted[0]);
        EXPECT_PIXEL(readPixel(8, 8, H), c.r, c.g, c.b);
    }
    // Detached so the primitive keeps no pointer to the effect once it is released.
    primitive->setShader(nullptr);
}

} // namespace
