/*
 * Tests the GL context's drawing paths end to end: sprites, quads, shapes and masked or sorted
 * effects, plus the batcher, the render target, screen capture, the dynamic primitive pool, the
 * factory statistics and the effect cache. Each drawing test clears the screen, queues draws,
 * flushes the batcher and then reads pixels back through readPixel. Render-state changes such as
 * alpha, origin, rotation and scissor are made on the context's shared RenderState and restored
 * afterwards. Vertex counts are read from the batcher before a flush, because a flush empties it.
 */
#include "GLDrawSupport.h"

#include "gfx/GraphicsException.h"
#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/RenderBatcher.h"
#include "gfx/Shader.h"
#include "gfx/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

using gltest::flatImage;
using gltest::GLDrawFixture;
using gltest::H;
using gltest::loadQuadrants;
using gltest::readPixel;
using gltest::W;

namespace
{

// Texture coordinates for the whole image, in the corner order top-left, top-right, bottom-left,
// bottom-right; the quad corners passed to drawQuad follow the same order.
const float2 WHOLE[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};

// The 16x16 quadrant image is drawn into 8..40 on both axes, so each 8-pixel source quadrant
// becomes 16 pixels and the quadrant centres land at 16 and 32; drawRegion with the full 0,0,16,16
// source must match draw.
TEST_F(GLDrawFixture, SpriteShowsItsQuadrantsScaledWithDrawAndDrawRegion)
{
    lang::Ptr<gfx::Image> image = loadQuadrants(*context);
    ASSERT_EQ(16, image->getWidth());
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "draw" : "drawRegion");
        // Cleared on every pass so that pass 1 cannot pass on pixels left by pass 0; the blue
        // value 64 is what the outside samples expect.
        context->clear(0xFF000040, true, true, false);
        if (pass == 0)
            image->draw(context.get(), 8, 8, 32, 32, WHOLE);
        else
            image->drawRegion(context.get(), 8, 8, 0, 0, 16, 16, 32, 32);
        context->flush();
        EXPECT_PIXEL(readPixel(16, 16, H), 255, 0, 0);
        EXPECT_PIXEL(readPixel(32, 16, H), 0, 255, 0);
        EXPECT_PIXEL(readPixel(16, 32, H), 0, 0, 255);
        EXPECT_PIXEL(readPixel(32, 32, H), 255, 255, 255);
        // Points (4,4) and (44,44) lie outside the 8..40 sprite, so they keep the clear colour.
        EXPECT_PIXEL(readPixel(4, 4, H), 0, 0, 64);
        EXPECT_PIXEL(readPixel(44, 44, H), 0, 0, 64);
    }
}

// The expected pixels only hold if the origin is measured from the sprite's corner: 8 + 16 puts
// the pivot at (24,24), so red's centre at (16,16) turns to (32,32).
TEST_F(GLDrawFixture, RotatedSpriteTurnsAroundTheOrigin)
{
    lang::Ptr<gfx::Image> image = loadQuadrants(*context);
    context->clear(0xFF000040, true, true, false);
    gfx::RenderState& state = context->getRenderState();
    state.setOrigin(float2(16, 16));
    state.setRotation(3.14159265f);
    image->draw(context.get(), 8, 8, 32, 32, WHOLE);
    context->flush();
    // Restores origin and rotation so that later draws on this context are not rotated.
    state.reset();
    // Half a turn around the centre: red ends at the bottom right.
    EXPECT_PIXEL(readPixel(32, 32, H), 255, 0, 0);
    EXPECT_PIXEL(readPixel(16, 32, H), 0, 255, 0);
    EXPECT_PIXEL(readPixel(32, 16, H), 0, 0, 255);
    EXPECT_PIXEL(readPixel(16, 16, H), 255, 255, 255);
    // (50,40) lies outside the rotated 8..40 square and keeps the background.
    EXPECT_PIXEL(readPixel(50, 40, H), 0, 0, 64);
}

// drawQuad takes screen-space corners directly; a quad wholly off screen must add no vertices to
// the batcher.
TEST_F(GLDrawFixture, QuadsTakeScreenCornersAndColours)
{
    lang::Ptr<gfx::Image> image =
        flatImage(*context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {255, 255, 255, 255});
    context->clear(0xFF000000, true, true, false);
    const float3 corners[4] = {float3(8, 8, 0), float3(24, 8, 0), float3(8, 24, 0), float3(24, 24, 0)};
    image->drawQuad(context.get(), corners, WHOLE, nullptr);
    const float3 offscreen[4] = {float3(-40, 8, 0), float3(-30, 8, 0), float3(-40, 24, 0),
                                 float3(-30, 24, 0)};
    // Flushed before the off-screen quad so that the vertex count checked next belongs to it
    // alone.
    context->flush();
    image->drawQuad(context.get(), offscreen, WHOLE, nullptr);
    EXPECT_EQ(0, context->getBatcher()->getVertexCount());
    EXPECT_PIXEL(readPixel(16, 16, H), 255, 255, 255);
    // (30,30) lies outside the 8..24 quad and stays black.
    EXPECT_PIXEL(readPixel(30, 30, H), 0, 0, 0);
}

// Background blue (0,0,255). Worked example for the premultiplied case: red 128 plus blue 255·(1 −
// 128/255) gives about (128,0,127). Half-alpha opaque red, and a rectangle with alpha 0x80, give
// the same result. Half-alpha green gives (0,128,127).
TEST_F(GLDrawFixture, AlphaBlendsOverTheBackground)
{
    struct Case
    {
        const char* name;
        int kind;
        float alpha;
        int r, g, b;
    };
    const Case cases[] = {
        {"premultiplied image", 0, 1.0f, 128, 0, 127},
        {"opaque image at alpha 0.5", 1, 0.5f, 128, 0, 127},
        {"rectangle of alpha 0x80", 2, 1.0f, 128, 0, 127},
        {"opaque rectangle at alpha 0.5", 3, 0.5f, 0, 128, 127},
    };
    lang::Ptr<gfx::Image> premultiplied =
        flatImage(*context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {128, 0, 0, 128});
    lang::Ptr<gfx::Image> red = flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->clear(0xFF0000FF, true, true, false);
        // Alpha is set before the draw, so it applies to the vertices queued for this case.
        context->getRenderState().setAlpha(c.alpha);
        if (c.kind == 0)
            premultiplied->draw(context.get(), 0, 0, 32, 32, WHOLE);
        else if (c.kind == 1)
            red->draw(context.get(), 0, 0, 32, 32, WHOLE);
        else if (c.kind == 2)
            context->fillRect(0x80FF0000, 0, 0, 32, 32);
        else
            context->fillRect(0xFF00FF00, 0, 0, 32, 32);
        context->flush();
        // Reset after the flush so that the next case and the next tests start from alpha 1.
        context->getRenderState().setAlpha(1.0f);
        EXPECT_PIXEL(readPixel(16, 16, H), c.r, c.g, c.b);
        // (48,40) lies outside the 32x32 draw and must keep pure blue in every case.
        EXPECT_PIXEL(readPixel(48, 40, H), 0, 0, 255);
    }
}

// Checks coverage: the rectangle spans 4..20, the circle is centred at (44,16) with radius 8, and
// a one-pixel line runs across y 36.
TEST_F(GLDrawFixture, ShapesFillWhatTheyCover)
{
    context->clear(0xFF000000, true, true, false);
    context->fillRect(0xFF00FF00, 4, 4, 16, 16);
    context->fillCircle(44, 16, 8, 0xFF00FF00);
    context->drawLine(0xFF00FF00, 0, 36, W, 36, 1);
    context->flush();
    EXPECT_PIXEL(readPixel(12, 12, H), 0, 255, 0);
    EXPECT_PIXEL(readPixel(2, 2, H), 0, 0, 0);
    EXPECT_PIXEL(readPixel(44, 16, H), 0, 255, 0);
    // (37,9) and (51,23) are corners of the circle's bounding box, about 9.9 pixels from the
    // centre and so outside radius 8.
    EXPECT_PIXEL(readPixel(37, 9, H), 0, 0, 0);
    EXPECT_PIXEL(readPixel(51, 23, H), 0, 0, 0);
    // Counts the green rows in column 32 below y 28 to prove the width-1 line covers exactly one
    // row.
    int rows = 0;
    for (int y = 28; y < H; ++y)
        if (readPixel(32, y, H).g > 128)
            ++rows;
    EXPECT_EQ(1, rows);
}

// A rectangle ending at x −1 is culled, but one ending exactly at x 0 is batched as 6 vertices. A
// line with equal end points adds nothing, while a width-0 line still adds 6. A circle of radius 5
// adds 96 vertices (32 triangles). A sprite at −5 with width 10 still reaches the screen.
TEST_F(GLDrawFixture, ShapesOutsideTheScreenAreNotBatched)
{
    struct Case
    {
        const char* name;
        int shape;
        int x;
        int vertices;
    };
    const Case cases[] = {
        {"rectangle left of the screen", 0, -11, 0},
        {"rectangle ending on the left edge", 0, -10, 6},
        {"line of equal points", 1, 5, 0},
        {"line of width 0", 2, 5, 6},
        {"circle", 3, 10, 96},
        {"sprite at -20", 4, -20, 0},
        {"sprite at -5", 4, -5, 6},
    };
    lang::Ptr<gfx::Image> image = flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the batcher so that the count read below holds only this case's shape.
        context->flush();
        if (c.shape == 0)
            context->fillRect(0xFFFFFFFF, c.x, 0, 10, 10);
        else if (c.shape == 1)
            context->drawLine(0xFFFFFFFF, c.x, 5, c.x, 5, 1);
        else if (c.shape == 2)
            context->drawLine(0xFFFFFFFF, c.x, 5, c.x + 10, 5, 0);
        else if (c.shape == 3)
            context->fillCircle(c.x, 10, 5, 0xFFFFFFFF);
        else
            image->draw(context.get(), static_cast<float>(c.x), 0, 10, 10, WHOLE);
        EXPECT_EQ(c.vertices, context->getBatcher()->getVertexCount());
    }
    // Sends the last case's vertices so that nothing stays queued after the test.
    context->flush();
}

// Two quads of the same image under the same state join one batch (2 × 6 = 12 vertices). Changing
// alpha forces those 12 out, and the third draw starts a new batch of 6, for 2 draw calls in all.
TEST_F(GLDrawFixture, TwoDrawsOfOneImageShareABatchUntilTheAlphaChanges)
{
    lang::Ptr<gfx::Image> image = flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    context->flush();
    // Reset after a flush so that only the draws below are counted.
    context->statistics.reset();
    image->draw(context.get(), 0, 0, 8, 8, WHOLE);
    image->draw(context.get(), 10, 0, 8, 8, WHOLE);
    EXPECT_EQ(12, context->getBatcher()->getVertexCount());
    context->getRenderState().setAlpha(0.5f);
    image->draw(context.get(), 20, 0, 8, 8, WHOLE);
    EXPECT_EQ(6, context->getBatcher()->getVertexCount());
    context->flush();
    // Restored after the flush so that later tests draw at full alpha.
    context->getRenderState().setAlpha(1.0f);
    EXPECT_EQ(2, context->statistics.get(gfx::RenderStatistics::DRAW_CALLS));
}

TEST_F(GLDrawFixture, RenderTargetIsDrawnIntoAndShownUpsideDown)
{
    lang::Ptr<gfx::Image> target(context->createImage(32, 32, 0, gfx::SurfaceFormat::A8B8G8R8, 0x08));
    target->lock(gfx::ContextObject::LOCK_READ);
    void* pixels = nullptr;
    int pitch = 0;
    target->getData(&pixels, &pitch);
    // The pitch is 32 pixels × 4 bytes = 128.
    EXPECT_EQ(128, pitch);
    const uint8_t* first = static_cast<const uint8_t*>(pixels);
    EXPECT_EQ(255, first[0]);
    EXPECT_EQ(0, first[1]);
    EXPECT_EQ(255, first[2]);
    EXPECT_EQ(0, first[3]);
    target->unlock();

    // While the target is set, drawing goes into its texture instead of the screen.
    context->setRenderTarget(target->getTexture());
    // Shapes are placed in the context's units also while a target is set.
    context->fillRect(0xFFFF0000, 0, 0, W, H / 2);
    context->fillRect(0xFF00FF00, 0, H / 2, W, H / 2);
    // Capturing with a target set returns the target's 32x32 size, not the screen's.
    lang::Ptr<gfx::Image> capture(context->captureScreen(static_cast<gfx::Image*>(nullptr)));
    EXPECT_EQ(32, capture->getWidth());
    EXPECT_EQ(32, capture->getHeight());
    context->setRenderTarget(nullptr);
    // Clearing the target must restore the full-screen viewport.
    EXPECT_EQ(H, context->getViewport().bottom);

    context->clear(0xFF000000, true, true, false);
    target->draw(context.get(), 0, 0, 32, 32, WHOLE);
    context->flush();
    // OpenGL's texture rows run bottom-up: the top half drawn red shows at the bottom.
    EXPECT_PIXEL(readPixel(16, 8, H), 0, 255, 0);
    EXPECT_PIXEL(readPixel(16, 24, H), 255, 0, 0);
    // (48,8) lies right of the 32-wide draw and keeps the black clear.
    EXPECT_PIXEL(readPixel(48, 8, H), 0, 0, 0);
}

// Only the top 8 rows get the second colour through the scissor; the capture must put that row
// first in memory and the first clear's colour on its last row.
TEST_F(GLDrawFixture, CaptureIntoANewImageHasTheTopRowFirst)
{
    context->clear(0xFF2060A0, true, true, false);
    gfx::RenderState& state = context->getRenderState();
    const gfx::Rect all = state.scissor;
    state.scissor = gfx::Rect(0, 0, W, 8);
    // Only the colour buffer is cleared, inside the restricted scissor.
    context->clear(0xFFE0A010, true, false, false);
    // Restored so that the capture and later draws see the whole screen.
    state.scissor = all;
    lang::Ptr<gfx::Image> capture(context->captureScreen(static_cast<gfx::Image*>(nullptr)));
    ASSERT_EQ(W, capture->getWidth());
    ASSERT_EQ(H, capture->getHeight());
    EXPECT_EQ(gfx::SurfaceFormat::A8B8G8R8, capture->getFormat());
    capture->lock(gfx::ContextObject::LOCK_READ);
    void* pixels = nullptr;
    int pitch = 0;
    capture->getData(&pixels, &pitch);
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    // Byte order in the capture is R, G, B, so 0xFFE0A010 reads E0, A0, 10; a tolerance of 2
    // allows for rounding in the read-back.
    EXPECT_NEAR(0xE0, p[0], 2);
    EXPECT_NEAR(0xA0, p[1], 2);
    EXPECT_NEAR(0x10, p[2], 2);
    // The last row starts pitch × (H − 1) bytes in.
    const uint8_t* bottom = p + static_cast<size_t>(pitch) * (H - 1);
    EXPECT_NEAR(0x20, bottom[0], 2);
    capture->unlock();

    lang::Ptr<gfx::Image> small(context->createImage(8, 8, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    // A destination of 8x8, smaller than the W x H screen, must throw instead of receiving the
    // capture.
    EXPECT_THROW(context->captureScreen(small.get()), gfx::GraphicsException);
}

// A full-screen quad through a primitive and an effect, as masked images draw.
TEST_F(GLDrawFixture, MaskedEffectShowsTheBaseWhereTheMaskIsOpaque)
{
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-sprite-alpha-masked", 0));
    lang::Ptr<gfx::Image> base = flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    // Mask: left half opaque, right half clear.
    lang::Ptr<gfx::Image> mask(context->createImage(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    std::vector<uint8_t> maskPixels;
    for (int i = 0; i < 16; ++i)
    {
        // Columns 0 and 1 of each 4-pixel row are opaque and columns 2 and 3 clear, so the mask is
        // split down the middle.
        const uint8_t a = (i % 4) < 2 ? 255 : 0;
        maskPixels.insert(maskPixels.end(), {a, a, a, a});
    }
    // Pitch 16 is 4 pixels × 4 bytes.
    mask->setData(0, 0, maskPixels.data(), 16, 0, 4, 4, gfx::SurfaceFormat::A8B8G8R8);

    gfx::Primitive* primitive = gltest::twoMapQuad(*context);

    context->clear(0xFF0000FF, true, true, false);
    effect->setTexture("BASEMAP", base->getTexture());
    effect->setTexture("BASEMAP1", mask->getTexture());
    effect->setFloat("ALPHA_FACTOR", 1.0f);
    // Identity matrices pass the quad's positions through unchanged.
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    primitive->setShader(effect.get());
    const int passes = effect->begin();
    // The masked effect is expected to need exactly one pass, which is the only one drawn here.
    ASSERT_EQ(1, passes);
    effect->beginPass(0);
    primitive->render();
    effect->endPass();
    effect->end();
    // Detaches the effect from the fixture-owned primitive so that it holds no reference after the
    // test.
    primitive->setShader(nullptr);
    EXPECT_PIXEL(readPixel(8, H / 2, H), 255, 0, 0);
    EXPECT_PIXEL(readPixel(W - 12, H / 2, H), 0, 0, 255);
}

// Sort mode 2 is fronttoback. Both triangles cover the whole viewport, since (−1,−1),(3,−1),(−1,3)
// contains the clip square. With the camera at z −10, red at −0.5 is nearer than green at 0.5.
TEST_F(GLDrawFixture, SortModeReordersIndicesBeforeTheDraw)
{
    shaders.write("shaders/gl/sorted.fx",
                  "sort = fronttoback ;\n#version 120\ntechnique T { pass P {\n"
                  "VertexShader = 2d-vertexcolor.vs ; PixelShader = 2d-vertexcolor.fs ;\n"
                  "EnableDepthTest = FALSE ; EnableCulling = FALSE ; } }");
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/sorted", 0));
    ASSERT_EQ(2, effect->getSortMode());
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 6, 6, 0));
    // Two triangles over the same pixels: green far from the camera, red near it.
    const float4 positions[6] = {float4(-1, -1, 0.5f, 1),  float4(3, -1, 0.5f, 1),  float4(-1, 3, 0.5f, 1),
                                 float4(-1, -1, -0.5f, 1), float4(3, -1, -0.5f, 1), float4(-1, 3, -0.5f, 1)};
    const float4 colours[6] = {float4(0, 255, 0, 255), float4(0, 255, 0, 255), float4(0, 255, 0, 255),
                               float4(255, 0, 0, 255), float4(255, 0, 0, 255), float4(255, 0, 0, 255)};
    // The index buffer lists the red triangle's vertices (3..5) before green's (0..2).
    const int32_t indices[6] = {3, 4, 5, 0, 1, 2};
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 6);
    primitive->setDiffuseColours(0, colours, 6);
    primitive->setIndices(0, indices, 6);
    primitive->unlock();
    // The camera position is what the sort measures distances from.
    effect->setVector(gfx::ShaderParam::CAMERAP, float4(0, 0, -10, 1));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    primitive->setShader(effect.get());
    context->clear(0xFF000000, true, true, false);
    context->statistics.reset();
    ASSERT_EQ(1, effect->begin());
    effect->beginPass(0);
    primitive->render();
    effect->endPass();
    effect->end();
    // Nearest first: the far green triangle is drawn last, over the red.
    EXPECT_PIXEL(readPixel(8, 8, H), 0, 255, 0);
    int32_t sorted[6];
    // Reads back the index buffer after the draw to see the order the sort left in it.
    primitive->getIndices(0, sorted, 6);
    EXPECT_EQ(3, sorted[0]);
    EXPECT_EQ(1, context->statistics.get(gfx::RenderStatistics::DRAW_CALLS));
    EXPECT_EQ(2, context->statistics.get(gfx::RenderStatistics::TRIANGLES));
    primitive->setShader(nullptr);
    GLint arrayBuffer = -1, elementBuffer = -1;
    // Releasing the primitive must leave no vertex or index buffer bound, which the two queries
    // below check.
    primitive = nullptr;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(0, arrayBuffer);
    EXPECT_EQ(0, elementBuffer);
}

// The pool rounds up requested vertex counts: 10 gives 32 and 40 gives 64. A request that fits an
// existing primitive of the same type returns that primitive, and another primitive type gets its
// own.
TEST_F(GLDrawFixture, DynamicPoolRoundsCapacitiesAndReusesWhatFits)
{
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    gfx::Primitive* first = context->getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 10, 0);
    EXPECT_EQ(32, first->getVertexCount());
    EXPECT_EQ(0, first->getIndexCount());
    EXPECT_EQ(first, context->getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 20, 0));
    gfx::Primitive* second = context->getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 40, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(64, second->getVertexCount());
    EXPECT_NE(first, context->getDynamicPrimitive(gfx::Primitive::LINE_LIST, format, 10, 0));
    // An index count of 65505 throws instead of returning a primitive.
    EXPECT_THROW(context->getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 10, 65505),
                 gfx::GraphicsException);
}

// The R8G8B8 request is stored as B8G8R8 and A8R8G8B8 as A8B8G8R8. The image's texture counts as a
// texture too, giving 2 textures of 96 + 64 bytes.
TEST_F(GLDrawFixture, FactoriesCountWhatTheyMake)
{
    context->statistics.reset();
    lang::Ptr<gfx::Texture> texture(context->createTexture(8, 4, 0, gfx::SurfaceFormat::R8G8B8, 0));
    EXPECT_EQ(gfx::SurfaceFormat::B8G8R8, texture->getFormat());
    lang::Ptr<gfx::Image> image(context->createImage(4, 4, 0, gfx::SurfaceFormat::A8R8G8B8, 0));
    EXPECT_EQ(gfx::SurfaceFormat::A8B8G8R8, image->getFormat());
    EXPECT_EQ(2, context->statistics.get(gfx::RenderStatistics::TEXTURES));
    EXPECT_EQ(8 * 4 * 3 + 4 * 4 * 4, context->statistics.get(gfx::RenderStatistics::TEXTURE_BYTES));
    EXPECT_EQ(1, context->statistics.get(gfx::RenderStatistics::IMAGES));
    EXPECT_EQ(4 * 4 * 4, context->statistics.get(gfx::RenderStatistics::IMAGE_BYTES));
}

// A second load of the same path returns a distinct object that starts with the first one's
// parameter values, and later changes do not flow back. A different folder with the same base name
// gives a separate effect whose name is the base name alone.
TEST_F(GLDrawFixture, EffectCacheGivesTheFirstInstanceThenClones)
{
    lang::Ptr<gfx::Shader> first(context->createShader("shaders/gl/2d-sprite", 0));
    first->setFloat("ALPHA_FACTOR", 0.25f);
    lang::Ptr<gfx::Shader> second(context->createShader("shaders/gl/2d-sprite", 0));
    lang::Ptr<gfx::Shader> other(context->createShader("other/2d-sprite", 0));
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), other.get());
    EXPECT_EQ(0.25f, second->getFloat("ALPHA_FACTOR"));
    EXPECT_EQ("2d-sprite", other->getName());
    second->setFloat("ALPHA_FACTOR", 1.0f);
    EXPECT_EQ(0.25f, first->getFloat("ALPHA_FACTOR"));
}

TEST_F(GLDrawFixture, BadEffectsFailEveryTimeWithTheirMessage)
{
    shaders.write("shaders/gl/bad.fx", "technique { pass");
    shaders.write("shaders/gl/broken.fx",
                  "#version 120\ntechnique T { pass P { VertexShader = 2d-sprite.vs ;\n"
                  "PixelShader = broken.fs ; } }");
    shaders.write("shaders/gl/broken.fs", "void main() { gl_FragColor = nonsense; }");
    struct Case
    {
        const char* name;
        const char* effect;
        std::string start;
    };
    const Case cases[] = {
        {"malformed", "shaders/gl/bad",
         "Error in effect: shaders/gl/bad.fx\n\nLine 1: Malformed or missing name '{' for 'technique'"},
        {"missing", "shaders/gl/none", "Error in effect: shaders/gl/none.fx\n\n"},
        {"compile error", "shaders/gl/broken",
         "Error in effect: shaders/gl/broken.fx\n\nFailed to compile fragment shader: "
         "shaders/gl/broken.fs\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Loaded twice so that a failed effect cannot come back as a success, or with a different
        // message, on the next request.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const std::string message =
                gltest::messageOf([&] { lang::Ptr<gfx::Shader>(context->createShader(c.effect, 0)); });
            // Only the message start is fixed; driver compiler text may follow it.
            EXPECT_EQ(c.start, message.substr(0, c.start.size()));
            EXPECT_GE(message.size(), c.start.size());
        }
    }
}

} // namespace
