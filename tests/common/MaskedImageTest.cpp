/*
 * Tests for MaskedImage, which queues sprite-masked quads and sends them to the context as one
 * batch on flush(). Each draw() turns a screen position, a texture image and a mask sprite into
 * six vertices. Every vertex carries clip-space corners, texture coordinates fixed to screen
 * pixels and the mask sprite's own sheet coordinates. Off-screen and non-finite quads are dropped.
 * flush() binds the images of the last queued quad, renders through the platform's effect, and
 * leaves the queue empty whether rendering succeeds or throws. The fixture's 512 x 256 context and
 * 64 x 64 sheet keep every expected coordinate an exact binary fraction.
 */
#include "MaskedImage.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/GraphicsException.h"
#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/VertexFormat.h"
#include "io/PathName.h"
#include "support/FakeContext.h"
#include "support/FakeShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using test::FakeContext;

// Powers of two keep every boundary exact.
class MaskedImageTest : public ::testing::Test
{
protected:
    // The mask sprite covers a 32 x 16 region at the sheet's corner, so its sheet coordinates run
    // from 0 to 32/64 = 0.5 across and 16/64 = 0.25 down. The 16 x 16 texture is the divisor for
    // the screen-fixed texture coordinates.
    MaskedImageTest()
        : context(new FakeContext(512, 256)),
          sheet(new game::SpriteSheet(
              lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0)))),
          sprite(sheet->addSprite("mask", 0, 0, 32, 16, 16, 8)),
          texture(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0)), masked(new MaskedImage(context.get()))
    {
        // With this origin, a quad drawn at (100, 50) has its top-left corner at (84, 42). The
        // expected corners in the first test rely on that.
        context->renderState.setOrigin(float2(16, 8));
    }

    lang::Ptr<FakeContext> context;
    lang::Ptr<game::SpriteSheet> sheet;
    // Raw pointer from addSprite. The last test releases the sheet while a queued quad still
    // refers to this sprite.
    game::Sprite* sprite;
    lang::Ptr<gfx::Image> texture;
    lang::Ptr<MaskedImage> masked;
};

// Compares exactly, with no tolerance, so any rounding in a matrix the batch set counts as a
// failure.
bool isIdentity(const float4x4& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m(r, c) != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// Checks each of the four components within 1e-6, which is tight enough to catch a one-pixel error
// at this screen size.
void expectNear(const float4& expected, const float4& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6);
    EXPECT_NEAR(expected.y, actual.y, 1e-6);
    EXPECT_NEAR(expected.z, actual.z, 1e-6);
    EXPECT_NEAR(expected.w, actual.w, 1e-6);
}

// The quad spans pixels 84..116 by 42..58. In clip space x = 2·84/512 − 1 = −0.671875 and y = 1 −
// 2·42/256 = 0.671875.
TEST_F(MaskedImageTest, AQuadStoresClipCornersMaskAndWorldFixedTextureCoordinatesInTriangleOrder)
{
    masked->draw(100, 50, texture.get(), sprite);
    // Alpha and projection are changed after the draw and before the flush. The batch uses the
    // alpha current at flush, but its corners do not depend on the projection set here.
    context->renderState.alpha = 0.75f;
    context->projection = float4x4(2.0f);
    masked->flush();

    ASSERT_EQ(1u, context->draws.size());
    const test::FakeDraw& draw = context->draws[0];
    ASSERT_EQ(6u, draw.positions.size());
    const float4 c0(-0.671875f, 0.671875f, 0.001f, 1), c3(-0.546875f, 0.546875f, 0.001f, 1);
    const float4 c1(-0.546875f, 0.671875f, 0.001f, 1), c2(-0.671875f, 0.546875f, 0.001f, 1);
    // Two triangles sharing the top-right to bottom-left diagonal, c1–c2. c0 is top-left, c1
    // top-right, c2 bottom-left and c3 bottom-right.
    const float4 order[6] = {c0, c1, c2, c2, c1, c3};
    // Mask coordinates are the sprite's place in its sheet: (0, 0) to (32/64, 16/64).
    const float4 mask[4] = {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0.5f, 0.25f, 0, 0}};
    // Texture coordinates are screen pixels divided by the 16-pixel texture size, for example
    // 84/16 = 5.25 and 116/16 = 7.25. They therefore depend on where the quad lands, not on the
    // sprite.
    const float4 tex[4] = {{5.25f, 2.625f, 0, 0}, {7.25f, 2.625f, 0, 0}, {5.25f, 3.625f, 0, 0}, {7.25f, 3.625f, 0, 0}};
    // Maps each of the six vertices back to its corner for the per-corner tables.
    const int corner[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        // V3_32 sends three floats: w reads back 0.
        expectNear(float4(order[i].x, order[i].y, order[i].z, 0), draw.positions[i]);
        expectNear(tex[corner[i]], draw.textureCoordSets[0][i]);
        expectNear(mask[corner[i]], draw.textureCoordSets[1][i]);
    }

    EXPECT_EQ(gfx::Primitive::TRIANGLE_LIST, draw.primitiveType);
    EXPECT_EQ(gfx::VertexFormat::V3_32, draw.format.getFormat(gfx::VertexFormat::DT_POSITION));
    EXPECT_EQ(gfx::VertexFormat::V2_32, draw.format.getFormat(gfx::VertexFormat::DT_TEX0));
    EXPECT_EQ(gfx::VertexFormat::V2_32, draw.format.getFormat(gfx::VertexFormat::DT_TEX1));
    EXPECT_EQ(gfx::VertexFormat::NONE, draw.format.getFormat(gfx::VertexFormat::DT_DIFFUSE));
    // The whole six-vertex batch is one range starting at vertex 0.
    EXPECT_EQ(0, draw.vertexBegin);
    EXPECT_EQ(6, draw.vertexEnd);
    EXPECT_EQ(texture->getTexture(), draw.textures.at("BASEMAP"));
    EXPECT_EQ(sheet->getImage()->getTexture(), draw.textures.at("BASEMAP1"));
    EXPECT_FLOAT_EQ(0.75f, draw.floats.at("ALPHA_FACTOR"));
    // The shader receives identity matrices because the corners are already in clip space. The
    // context's projection is identity again after the flush, although it was set to 2 before it.
    for (const char* name : {"PROJTM", "WORLDTM", "VIEWTM"})
        EXPECT_TRUE(isIdentity(draw.matrices.at(name))) << name;
    EXPECT_TRUE(isIdentity(context->projection));
    // A successful flush empties the queue.
    EXPECT_EQ(0, masked->getVertexCount());
}

TEST_F(MaskedImageTest, QuadsWhollyOffScreenAreDroppedAndEdgeTouchingOnTheLeftKept)
{
    struct Case
    {
        float x;
        int vertices;
    };
    // The quad's left edge is x − 16 and its right edge is x + 16. At 528 the left edge is exactly
    // 512, the screen width, and the quad is dropped. At −16 the right edge is exactly 0, and the
    // quad is kept.
    const Case cases[] = {{528, 0}, {-16, 6}, {511, 6}, {100, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        masked->draw(c.x, 50, texture.get(), sprite);
        EXPECT_EQ(c.vertices, masked->getVertexCount());
        masked->flush();
    }
}

TEST_F(MaskedImageTest, QuadsWithCornersThatAreNotFiniteAreDropped)
{
    // 1e30 is finite as a float, yet it is expected to be rejected along with NaN and the
    // infinities.
    const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f};
    for (float v : bad)
    {
        SCOPED_TRACE(v);
        masked->draw(v, 50, texture.get(), sprite);
        masked->draw(50, v, texture.get(), sprite);
        // A non-finite horizontal scale must also reject the quad. The scale is reset right after
        // so the next case starts clean.
        context->renderState.setScale(float2(v, 1));
        masked->draw(50, 50, texture.get(), sprite);
        context->renderState.setScale(float2(1, 1));
        EXPECT_EQ(0, masked->getVertexCount());
    }
}

TEST_F(MaskedImageTest, TheBatchDrawsWithTheImagesOfTheLastQueuedQuad)
{
    // A second texture of a different size. Only this image should be bound for the whole batch.
    lang::Ptr<gfx::Image> second(context->createImage(32, 32, 0, gfx::SurfaceFormat::A8R8G8B8, 0));
    masked->draw(100, 50, texture.get(), sprite);
    masked->draw(200, 50, second.get(), sprite);
    masked->flush();
    ASSERT_EQ(1u, context->draws.size());
    // Both quads go out in one draw of 12 vertices rather than one draw per quad.
    EXPECT_EQ(12u, context->draws[0].positions.size());
    EXPECT_EQ(second->getTexture(), context->draws[0].textures.at("BASEMAP"));
}

TEST_F(MaskedImageTest, AnEmptyFlushTouchesNothing)
{
    // The log is cleared first so that only calls made by flush() are counted.
    context->log.calls.clear();
    masked->flush();
    EXPECT_TRUE(context->log.calls.empty());
    EXPECT_TRUE(context->draws.empty());
}

TEST(MaskedImage, TheEffectDependsOnThePlatform)
{
    struct Case
    {
        int platform;
        const char* effect;
    };
    // Platforms 0 and 2 expect one effect, and 1, 3 and 4 expect another. Platform 5 expects none.
    const Case cases[] = {{0, "sprite-straightalpha"},   {1, "2d-sprite-alpha-masked"}, {2, "sprite-straightalpha"},
                          {3, "2d-sprite-alpha-masked"}, {4, "2d-sprite-alpha-masked"}, {5, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        lang::Ptr<FakeContext> context(new FakeContext(512, 256, c.platform));
        context->setShaderPath("data/shaders/gl");
        lang::Ptr<MaskedImage> masked(new MaskedImage(context.get()));
        // Without an effect no shader is created. Quads still queue six vertices, and flush
        // discards them without drawing.
        if (c.effect == nullptr)
        {
            EXPECT_EQ(nullptr, masked->getEffect());
            EXPECT_EQ(0, context->log.count("context.createShader"));
            lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(
                lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0))));
            lang::Ptr<gfx::Image> texture(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0));
            masked->draw(100, 50, texture.get(), sheet->addSprite("s", 0, 0, 8, 8, 0, 0));
            EXPECT_EQ(6, masked->getVertexCount());
            masked->flush();
            EXPECT_EQ(0, masked->getVertexCount());
            EXPECT_TRUE(context->draws.empty());
            continue;
        }
        ASSERT_NE(nullptr, masked->getEffect());
        // The effect name is the shader folder joined with the effect name by io::PathName.
        EXPECT_EQ(io::PathName("data/shaders/gl", c.effect).toString(), masked->getEffect()->getName());
    }
}

TEST_F(MaskedImageTest, AFailingRenderStillEndsTheEffectAndDropsTheBatch)
{
    masked->draw(100, 50, texture.get(), sprite);
    context->log.calls.clear();
    // The fake context throws GraphicsException when the render call is made.
    context->log.failOn("primitive.render");
    EXPECT_THROW(masked->flush(), gfx::GraphicsException);
    const std::vector<std::string>& calls = context->log.calls;
    // Even when the render throws, the pass and the effect are still closed.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "shader.endPass"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "shader.end"));
    EXPECT_EQ(0, masked->getVertexCount());
    // The failed batch is not kept for retry, so a later flush has nothing to draw.
    masked->flush();
    EXPECT_TRUE(context->draws.empty());
}

TEST_F(MaskedImageTest, AQueuedQuadKeepsItsImagesAliveUntilTheFlush)
{
    masked->draw(100, 50, texture.get(), sprite);
    const gfx::Texture* expected = texture->getTexture();
    // Dropping the test's references to both the texture and the sheet leaves only the queued quad
    // holding them. The flush must still find the same texture bound.
    texture = nullptr;
    sheet = nullptr;
    masked->flush();
    ASSERT_EQ(1u, context->draws.size());
    EXPECT_EQ(expected, context->draws[0].textures.at("BASEMAP"));
}

} // namespace
