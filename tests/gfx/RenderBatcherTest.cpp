/*
 * Exercises gfx::RenderBatcher against a fake context that records each draw and each back-end
 * call in a log. add collects corners, texture coordinates and colours into one batch while kind,
 * shader, image, alpha, scissor and the presence of each array stay the same, and anything else
 * draws the batch first. flush uploads the arrays into a pooled dynamic primitive, sets scissor,
 * shader parameters and matrices, and renders once per shader pass. It then empties the batch and
 * lets go of image, shader and primitive. Tests cover batching rules, vertex layouts per kind and
 * platform, statistics, disabling, and recovery from failures.
 */
#include "gfx/RenderBatcher.h"

#include "gfx/GraphicsException.h"
#include "gfx/Image.h"
#include "gfx/PlatformId.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "support/FakeContext.h"
#include "support/FakePrimitive.h"
#include "support/FakeShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gfx::RenderBatcher;
using gfx::RenderState;
using gfx::VertexFormat;
using test::FakeContext;
using test::FakeDraw;

namespace
{

// Each quad becomes two triangles from its four corners, 0,1,2 then 2,1,3, giving six vertices per
// quad in the order the draws are checked against.
const int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

/// One drawing's arrays: corners, texture coordinates and colours that tell
/// each corner of each quad apart.
struct Quad
{
    float3 corners[4];
    float2 coords[4];
    float4 colours[4];

    // Corner i sits at (x + (i & 1), i >> 1), so corner 0 is (x, 0), 1 is (x+1, 0), 2 is (x, 1)
    // and 3 is (x+1, 1). Texture coordinates also depend on x, and the colour's second channel
    // holds the corner index, so every vertex of every quad differs.
    explicit Quad(float x)
    {
        for (int i = 0; i < 4; ++i)
        {
            corners[i] = float3(x + (i & 1), static_cast<float>(i >> 1), 0.5f);
            coords[i] = float2(x / 100 + (i & 1) * 0.5f, (i >> 1) * 0.25f);
            colours[i] = float4(x, static_cast<float>(i), 200, 255);
        }
    }
};

// Element (r, c) is first + 4r + c, so every entry differs and the matrix is not symmetric; a
// transposed or reversed product shows up as a mismatch.
float4x4 matrixOf(float first)
{
    float4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = first + static_cast<float>(r * 4 + c);
    return m;
}

// Compares element by element so that a failure names its row and column.
void expectMatrix(const float4x4& expected, const float4x4& actual)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(expected(r, c), actual(r, c)) << "element " << r << "," << c;
}

class RenderBatcherTest : public ::testing::Test
{
protected:
    // Builds a fake 800 by 600 context for the given platform with two shaders and two images,
    // then clears the log so each test sees only the calls it causes.
    explicit RenderBatcherTest(int platform = gfx::PLATFORM_GL)
        : context(new FakeContext(800, 600, platform)), shader(context->createShader("sprite", 0)),
          otherShader(context->createShader("plain", 0)),
          image(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0)),
          otherImage(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0))
    {
        context->log.calls.clear();
    }

    RenderBatcher& batcher() { return *context->getBatcher(); }
    RenderState& state() { return context->getRenderState(); }

    // Adds one sprite quad built from Quad(x), with texture coordinates and no colours, using the
    // fixture's shader and image unless others are passed.
    void sprite(float x, gfx::Image* img = nullptr, gfx::Shader* sh = nullptr)
    {
        Quad q(x);
        batcher().add(RenderBatcher::KIND_SPRITES, sh ? sh : shader.get(), q.corners, q.coords, nullptr,
                      img ? img : image.get());
    }

    lang::Ptr<FakeContext> context;
    lang::Ptr<gfx::Shader> shader;
    lang::Ptr<gfx::Shader> otherShader;
    lang::Ptr<gfx::Image> image;
    lang::Ptr<gfx::Image> otherImage;
};

} // namespace

TEST_F(RenderBatcherTest, TwoSpritesOfOneBatchAreOneDrawInQuadOrder)
{
    Quad a(10), b(40);
    batcher().add(RenderBatcher::KIND_SPRITES, shader.get(), a.corners, a.coords, nullptr, image.get());
    // A translation alone does not end the batch, so the second sprite still joins the first.
    state().setTranslation(float2(300, 7));
    batcher().add(RenderBatcher::KIND_SPRITES, shader.get(), b.corners, b.coords, nullptr, image.get());
    EXPECT_TRUE(context->draws.empty());
    batcher().flush();

    ASSERT_EQ(1u, context->draws.size());
    const FakeDraw& d = context->draws[0];
    EXPECT_EQ(gfx::Primitive::TRIANGLE_LIST, d.primitiveType);
    EXPECT_EQ("(DT_POSITION=V3_32, DT_TEX0=V2_32)", d.format.toString());
    EXPECT_EQ(0, d.vertexBegin);
    EXPECT_EQ(12, d.vertexEnd);
    ASSERT_EQ(12u, d.positions.size());
    ASSERT_EQ(12u, d.textureCoords.size());
    EXPECT_TRUE(d.colours.empty());
    // Vertices 0 to 5 come from a and 6 to 11 from b, each in QUAD_ORDER; b's positions are stored
    // exactly as given, unaffected by the translation set before it.
    for (int v = 0; v < 12; ++v)
    {
        SCOPED_TRACE(v);
        const Quad& q = v < 6 ? a : b;
        const int corner = QUAD_ORDER[v % 6];
        EXPECT_EQ(q.corners[corner].x, d.positions[v].x);
        EXPECT_EQ(q.corners[corner].y, d.positions[v].y);
        EXPECT_EQ(q.corners[corner].z, d.positions[v].z);
        EXPECT_EQ(q.coords[corner].x, d.textureCoords[v].x);
        EXPECT_EQ(q.coords[corner].y, d.textureCoords[v].y);
    }
    EXPECT_EQ(image->getTexture(), d.textures.at("BASEMAP"));
    EXPECT_EQ(shader.get(), d.shader);
    EXPECT_EQ(0, d.pass);
    EXPECT_FALSE(d.drawnBeforeUpload);
    // Emptied: nothing more to draw, and the image and shader are let go.
    EXPECT_EQ(0, batcher().getVertexCount());
    EXPECT_EQ(nullptr, batcher().getImage());
    // Only the fixture's pointer remains, so the batcher holds no reference after drawing.
    EXPECT_EQ(1, image->getRefCount());
    batcher().flush();
    EXPECT_EQ(1u, context->draws.size());
}

TEST_F(RenderBatcherTest, ArraysGrowWithoutAFixedCapacity)
{
    for (int i = 0; i < 1000; ++i)
        sprite(static_cast<float>(i));
    batcher().flush();
    ASSERT_EQ(1u, context->draws.size());
    // 1000 sprites of six vertices each arrive in a single draw, so the batch grows as needed.
    ASSERT_EQ(6000u, context->draws[0].positions.size());
    // The last vertex, 5999, is corner 3 of quad 999, at x = 999 + 1.
    EXPECT_EQ(999.0f, context->draws[0].positions[5999].x - 1);
}

TEST_F(RenderBatcherTest, WhatEndsABatch)
{
    struct Case
    {
        const char* name;
        // Applied between the first drawing and the second.
        void (*change)(RenderState&);
        int kind;
        bool otherShader;
        bool otherImage;
        bool nullImage;
        bool colours;
        bool coords;
        bool flushes;
    };
    auto none = [](RenderState&) {};
    const int SPRITES = RenderBatcher::KIND_SPRITES;
    // Rows with flushes false are the changes a batch tolerates: translation, scale, rotation,
    // origin, saturation, matrix and world space. Alpha, scissor, image, a missing image, shader,
    // kind, and whether colours or texture coordinates are given each end the batch.
    const Case cases[] = {
        {"the same drawing again", none, SPRITES, false, false, false, false, true, false},
        {"another translation", [](RenderState& s) { s.setTranslation(float2(5, 5)); }, SPRITES, false, false,
         false, false, true, false},
        {"another scale and rotation",
         [](RenderState& s)
         {
             s.setScale(float2(2, 2));
             s.setRotation(1);
             s.setOrigin(float2(3, 3));
         },
         SPRITES, false, false, false, false, true, false},
        {"another saturation", [](RenderState& s) { s.saturation = 0.5f; }, SPRITES, false, false, false,
         false, true, false},
        {"another matrix", [](RenderState& s) { s.matrix(0, 3) = 9; }, SPRITES, false, false, false, false,
         true, false},
        {"world space", [](RenderState& s) { s.worldSpace = true; }, SPRITES, false, false, false, false,
         true, false},
        {"another alpha", [](RenderState& s) { s.setAlpha(0.5f); }, SPRITES, false, false, false, false, true,
         true},
        {"another scissor", [](RenderState& s) { s.scissor.right = 100; }, SPRITES, false, false, false,
         false, true, true},
        {"another image", none, SPRITES, false, true, false, false, true, true},
        {"no image", none, SPRITES, false, false, true, false, true, true},
        {"another shader", none, SPRITES, true, false, false, false, true, true},
        {"untextured quad after a sprite", none, RenderBatcher::KIND_TRIANGLES, false, false, false, false,
         true, true},
        {"colours after none", none, SPRITES, false, false, false, true, true, true},
        // Arrays out of step would make the draw read past the shorter one.
        {"no texture coordinates after some", none, SPRITES, false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        // The owner's disabling defers flushes, never lets a drawing join a
        // batch it does not fit.
        for (const bool disabled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (disabled ? ", disabled" : ""));
            lang::Ptr<FakeContext> ctx = new FakeContext();
            lang::Ptr<gfx::Shader> first = ctx->createShader("first", 0);
            lang::Ptr<gfx::Shader> second = ctx->createShader("second", 0);
            lang::Ptr<gfx::Image> img = ctx->createImage(8, 8, 0, gfx::SurfaceFormat::A8R8G8B8, 0);
            lang::Ptr<gfx::Image> img2 = ctx->createImage(8, 8, 0, gfx::SurfaceFormat::A8R8G8B8, 0);
            RenderBatcher& b = *ctx->getBatcher();
            b.setEnabled(!disabled);
            Quad q(1), r(2);
            b.add(SPRITES, first.get(), q.corners, q.coords, nullptr, img.get());
            c.change(ctx->getRenderState());
            gfx::Image* nextImage = c.nullImage ? nullptr : (c.otherImage ? img2.get() : img.get());
            gfx::Shader* nextShader = c.otherShader ? second.get() : first.get();
            // needsFlush and canAppend must give opposite answers in every case.
            EXPECT_EQ(c.flushes, b.needsFlush(ctx->getRenderState(), c.kind, nextShader, nextImage, c.colours,
                                              c.coords));
            EXPECT_EQ(!c.flushes,
                      b.canAppend(ctx->getRenderState(), c.kind, nextShader, nextImage, c.colours, c.coords));
            b.add(c.kind, nextShader, r.corners, c.coords ? r.coords : nullptr,
                  c.colours ? r.colours : nullptr, nextImage);
            // A drawing that does not fit draws the batch before joining.
            ASSERT_EQ(c.flushes ? 1u : 0u, ctx->draws.size());
            if (c.flushes)
            {
                ASSERT_EQ(6u, ctx->draws[0].positions.size());
                // The flushed batch is the first drawing alone: its corner 0 at x = 1, drawn with
                // the first image and shader.
                EXPECT_EQ(1.0f, ctx->draws[0].positions[0].x);
                EXPECT_EQ(img->getTexture(), ctx->draws[0].textures.at("BASEMAP"));
                EXPECT_EQ(first.get(), ctx->draws[0].shader);
            }
            b.flush();
            // While disabled, flush leaves the pending batch in place; only an enabled flush draws
            // it.
            EXPECT_EQ((c.flushes ? 1u : 0u) + (disabled ? 0u : 1u), ctx->draws.size());
            b.setEnabled(true);
            b.flush();
            ASSERT_EQ(c.flushes ? 2u : 1u, ctx->draws.size());
            const FakeDraw& last = ctx->draws.back();
            // The final batch holds both drawings (12 vertices) when nothing split them, otherwise
            // only the second (6); either way it ends with r's corner 3.
            ASSERT_EQ(c.flushes ? 6u : 12u, last.positions.size());
            EXPECT_EQ(r.corners[3].x, last.positions.back().x);
            EXPECT_EQ(nextShader, last.shader);
            if (nextImage)
            {
                EXPECT_EQ(nextImage->getTexture(), last.textures.at("BASEMAP"));
            }
        }
    }
}

TEST_F(RenderBatcherTest, BatchDrawsWithTheStateOfItsFirstDrawing)
{
    const float4x4 projection = matrixOf(1);
    context->setProjection(projection);
    state().scissor = gfx::Rect(1, 2, 300, 400);
    state().saturation = 0.5f;
    state().setAlpha(0.75f);
    state().matrix = matrixOf(-8);
    const float4x4 firstMatrix = state().matrix;
    sprite(0);
    // Saturation, matrix and world space may change without splitting, so the batch keeps what
    // held at its first drawing: saturation 0.5, alpha 0.75, the scissor, and projection times
    // matrixOf(-8).
    state().saturation = 0.25f;
    state().matrix = matrixOf(3);
    state().worldSpace = true;
    sprite(10);
    batcher().flush();

    ASSERT_EQ(1u, context->draws.size());
    const FakeDraw& d = context->draws[0];
    EXPECT_EQ(0.5f, d.floats.at("COLOR_SATURATION"));
    EXPECT_EQ(0.75f, d.floats.at("ALPHA_FACTOR"));
    EXPECT_EQ(gfx::Rect(1, 2, 300, 400), d.scissor);
    expectMatrix(projection * firstMatrix, d.matrices.at("PROJTM"));
}

TEST_F(RenderBatcherTest, ProjtmIsProjectionTimesTheBatchMatrix)
{
    // A translation after a scale: the two orders give different matrices.
    float4x4 projection(1.0f);
    projection(0, 3) = 5;
    projection(1, 3) = -3;
    float4x4 world(1.0f);
    world(0, 0) = 2;
    world(1, 1) = 4;
    world(0, 1) = 1;
    context->setProjection(projection);
    state().matrix = world;
    sprite(0);
    batcher().flush();

    ASSERT_EQ(1u, context->draws.size());
    const float4x4& projtm = context->draws[0].matrices.at("PROJTM");
    // Rows of the projection into columns of the matrix.
    float4x4 expected(0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                expected(r, c) += projection(r, k) * world(k, c);
    expectMatrix(expected, projtm);
    // Row 0 of the projection (1, 0, 0, 5) times column 3 of world (0, 0, 0, 1) gives 5. The
    // reverse order takes row 0 of world (2, 1, 0, 0) times column 3 of the projection (5, -3, 0,
    // 1), giving 10 - 3 = 7.
    EXPECT_EQ(5.0f, projtm(0, 3));
    EXPECT_NE((world * projection)(0, 3), projtm(0, 3));
}

TEST_F(RenderBatcherTest, FlushCallsInOrder)
{
    // Two passes, so the primitive must render once in each beginPass and endPass pair.
    static_cast<test::FakeShader*>(shader.get())->passCount = 2;
    state().scissor = gfx::Rect(0, 0, 10, 20);
    sprite(0);
    // Cleared after add so the log holds the flush alone.
    context->log.calls.clear();
    batcher().flush();
    // Vertices are written and the primitive unlocked before any state is set. Scissor, alpha,
    // saturation and texture come before shader begin, and the matrices are set after begin but
    // before the first pass.
    const std::vector<std::string> expected = {
        "context.getDynamicPrimitive(3,6,0)",
        "primitive.lock(2)",
        "primitive.setVertexData(DT_POSITION,0,V3_32,6)",
        "primitive.setVertexData(DT_TEX0,0,V2_32,6)",
        "primitive.unlock",
        "context.setScissor(0,0,10,20)",
        "shader.setFloat(ALPHA_FACTOR,1)",
        "shader.setFloat(COLOR_SATURATION,1)",
        "shader.setTexture(BASEMAP)",
        "primitive.setShader",
        // The shader's begin draws the batcher first, as the back ends do:
        // that flush, started inside this one, returns at once.
        "shader.begin",
        "shader.setMatrix(WORLDTM)",
        "shader.setMatrix(PROJTM)",
        "shader.beginPass(0)",
        "primitive.render",
        "shader.endPass",
        "shader.beginPass(1)",
        "primitive.render",
        "shader.endPass",
        "shader.end",
    };
    EXPECT_EQ(expected, context->log.calls);
    ASSERT_EQ(2u, context->draws.size());
    EXPECT_EQ(0, context->draws[0].pass);
    EXPECT_EQ(1, context->draws[1].pass);
}

TEST_F(RenderBatcherTest, ShaderWithoutPassesDrawsNothing)
{
    // With zero passes nothing renders, yet end still follows begin and the batch is still
    // emptied.
    static_cast<test::FakeShader*>(shader.get())->passCount = 0;
    sprite(0);
    batcher().flush();
    EXPECT_TRUE(context->draws.empty());
    EXPECT_EQ(1, context->log.count("shader.end"));
    EXPECT_EQ(0, batcher().getVertexCount());
}

TEST_F(RenderBatcherTest, LinesAreTwoVerticesEachInALineList)
{
    Quad a(1), b(7);
    // Lines take the first two corners of each array as one segment, so a and b give x values 1, 2
    // and 7, 8.
    batcher().add(RenderBatcher::KIND_LINES, shader.get(), a.corners, nullptr, a.colours, nullptr);
    batcher().add(RenderBatcher::KIND_LINES, shader.get(), b.corners, nullptr, b.colours, nullptr);
    batcher().flush();
    ASSERT_EQ(1u, context->draws.size());
    const FakeDraw& d = context->draws[0];
    EXPECT_EQ(gfx::Primitive::LINE_LIST, d.primitiveType);
    EXPECT_EQ("(DT_POSITION=V3_32, DT_DIFFUSE=V4_8)", d.format.toString());
    ASSERT_EQ(4u, d.positions.size());
    const float expectedX[4] = {1, 2, 7, 8};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(expectedX[v], d.positions[v].x) << "vertex " << v;
    // No image: no texture is bound.
    EXPECT_EQ(0u, d.textures.count("BASEMAP"));
    // Line batches are not counted as sprite batches.
    EXPECT_EQ(0, context->statistics.get(gfx::RenderStatistics::SPRITE_BATCHES));
}

TEST_F(RenderBatcherTest, UntexturedQuadsCarryColoursInQuadOrder)
{
    Quad q(3);
    batcher().add(RenderBatcher::KIND_TRIANGLES, shader.get(), q.corners, nullptr, q.colours, nullptr);
    batcher().flush();
    ASSERT_EQ(1u, context->draws.size());
    const FakeDraw& d = context->draws[0];
    EXPECT_EQ("(DT_POSITION=V3_32, DT_DIFFUSE=V4_8)", d.format.toString());
    // Six vertices of four colour bytes each. The second byte is the colour's second channel,
    // which Quad sets to the corner index, so it follows QUAD_ORDER.
    ASSERT_EQ(24u, d.colourBytes.size());
    for (int v = 0; v < 6; ++v)
    {
        SCOPED_TRACE(v);
        const int corner = QUAD_ORDER[v];
        EXPECT_EQ(3, d.colourBytes[v * 4 + 0]);
        EXPECT_EQ(corner, d.colourBytes[v * 4 + 1]);
        EXPECT_EQ(200, d.colourBytes[v * 4 + 2]);
        EXPECT_EQ(255, d.colourBytes[v * 4 + 3]);
    }
}

TEST_F(RenderBatcherTest, ColourFormatAndMatricesFollowThePlatform)
{
    struct Case
    {
        int platform;
        VertexFormat::ElementFormat colourFormat;
        bool worldIsBatchMatrix;
        bool setsView;
    };
    // Only DX11 stores colours as four floats and binds the batch matrix as WORLDTM; the others
    // use one byte per channel and an identity WORLDTM. An identity VIEWTM is set on all but GLES2
    // and GL, and PROJTM is projection times the batch matrix on every platform.
    const Case cases[] = {
        {gfx::PLATFORM_GLES1, VertexFormat::V4_8, false, true},
        {gfx::PLATFORM_GLES2, VertexFormat::V4_8, false, false},
        {gfx::PLATFORM_GL1, VertexFormat::V4_8, false, true},
        {gfx::PLATFORM_GL, VertexFormat::V4_8, false, false},
        {gfx::PLATFORM_DX11, VertexFormat::V4_32, true, true},
        {gfx::PLATFORM_XNA, VertexFormat::V4_8, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(gfx::platformShortName(c.platform));
        lang::Ptr<FakeContext> ctx = new FakeContext(800, 600, c.platform);
        lang::Ptr<gfx::Shader> sh = ctx->createShader("plain", 0);
        const float4x4 world = matrixOf(2);
        ctx->getRenderState().matrix = world;
        Quad q(1);
        q.colours[0] = float4(255, 128, 0, 64);
        ctx->getBatcher()->add(RenderBatcher::KIND_TRIANGLES, sh.get(), q.corners, nullptr, q.colours,
                               nullptr);
        // The context's own flush reaches the pending batch, so one draw results.
        ctx->flush();

        ASSERT_EQ(1u, ctx->draws.size());
        const FakeDraw& d = ctx->draws[0];
        EXPECT_EQ(c.colourFormat, d.format.getFormat(VertexFormat::DT_DIFFUSE));
        if (c.colourFormat == VertexFormat::V4_8)
        {
            // One byte per channel, 0 to 255, in the order given.
            ASSERT_GE(d.colourBytes.size(), 4u);
            EXPECT_EQ(255, d.colourBytes[0]);
            EXPECT_EQ(128, d.colourBytes[1]);
            EXPECT_EQ(0, d.colourBytes[2]);
            EXPECT_EQ(64, d.colourBytes[3]);
        }
        else
        {
            EXPECT_EQ(255.0f, d.colours[0].x);
            EXPECT_EQ(128.0f, d.colours[0].y);
            EXPECT_EQ(0.0f, d.colours[0].z);
            EXPECT_EQ(64.0f, d.colours[0].w);
        }
        expectMatrix(c.worldIsBatchMatrix ? world : float4x4(1.0f), d.matrices.at("WORLDTM"));
        EXPECT_EQ(c.setsView ? 1u : 0u, d.matrices.count("VIEWTM"));
        if (c.setsView)
        {
            expectMatrix(float4x4(1.0f), d.matrices.at("VIEWTM"));
        }
        expectMatrix(ctx->getProjection() * world, d.matrices.at("PROJTM"));
    }
}

TEST_F(RenderBatcherTest, CountsSpriteDrawingsAndSpriteBatches)
{
    // Three sprites share an image, the triangle quad ends that batch by kind, and the sprites
    // with otherImage start a third. SPRITES counts each sprite drawing (5), while SPRITE_BATCHES
    // counts only the two sprite batches.
    sprite(0);
    sprite(1);
    sprite(2);
    Quad q(0);
    batcher().add(RenderBatcher::KIND_TRIANGLES, shader.get(), q.corners, nullptr, q.colours, nullptr);
    sprite(3, otherImage.get());
    sprite(4, otherImage.get());
    batcher().flush();

    EXPECT_EQ(3u, context->draws.size());
    EXPECT_EQ(5, context->statistics.get(gfx::RenderStatistics::SPRITES));
    EXPECT_EQ(2, context->statistics.get(gfx::RenderStatistics::SPRITE_BATCHES));
    for (int i = 0; i < gfx::RenderStatistics::COUNTER_COUNT; ++i)
    {
        if (i != gfx::RenderStatistics::SPRITES && i != gfx::RenderStatistics::SPRITE_BATCHES)
        {
            EXPECT_EQ(0, context->statistics.counters[i]) << "counter " << i;
        }
    }
}

TEST_F(RenderBatcherTest, FlushOfAnEmptyBatchDoesNothing)
{
    batcher().flush();
    // An empty flush makes no back-end call at all, not even a request for a primitive.
    EXPECT_TRUE(context->log.calls.empty());
    EXPECT_TRUE(context->draws.empty());
    for (int i = 0; i < gfx::RenderStatistics::COUNTER_COUNT; ++i)
        EXPECT_EQ(0, context->statistics.counters[i]) << "counter " << i;
}

TEST_F(RenderBatcherTest, ClearDropsTheBatchWithoutDrawing)
{
    sprite(0);
    batcher().clear();
    EXPECT_EQ(0, batcher().getVertexCount());
    EXPECT_EQ(nullptr, batcher().getImage());
    // Reference counts return to 1: clear lets go of image and shader just as flush does.
    EXPECT_EQ(1, image->getRefCount());
    EXPECT_EQ(1, shader->getRefCount());
    EXPECT_TRUE(batcher().isEnabled());
    batcher().flush();
    EXPECT_TRUE(context->draws.empty());
    EXPECT_EQ(0, context->statistics.get(gfx::RenderStatistics::SPRITE_BATCHES));
}

TEST_F(RenderBatcherTest, ClearAndFailedFlushesKeepTheOwnersSetting)
{
    batcher().setEnabled(false);
    sprite(0);
    batcher().clear();
    EXPECT_FALSE(batcher().isEnabled());
    sprite(1);
    // Disabled, so sprite 1 stays pending through this flush.
    batcher().flush();
    EXPECT_TRUE(context->draws.empty());

    // The batch that a drawing of another image ends fails to draw.
    context->log.failOn("primitive.render");
    // The other image forces the pending batch to draw inside add, so the render failure comes out
    // of add.
    EXPECT_THROW(sprite(2, otherImage.get()), gfx::GraphicsException);
    context->log.clearFailures();
    EXPECT_FALSE(batcher().isEnabled());
    // The failed batch is dropped and the drawing that triggered it is not kept, while the batcher
    // stays disabled.
    EXPECT_EQ(0, batcher().getVertexCount());

    // Taken here so that only draws from this point on are compared.
    const size_t drawn = context->draws.size();
    sprite(3);
    batcher().flush();
    EXPECT_EQ(drawn, context->draws.size());
    batcher().setEnabled(true);
    batcher().flush();
    ASSERT_EQ(drawn + 1, context->draws.size());
    // The batch starts with sprite 3, so neither sprite 1 nor sprite 2 survived.
    EXPECT_EQ(3.0f, context->draws.back().positions[0].x);
}

TEST_F(RenderBatcherTest, DisabledBatcherDoesNotFlush)
{
    sprite(0);
    // Disabling after a drawing keeps the batch through flush until the batcher is enabled again.
    batcher().setEnabled(false);
    batcher().flush();
    EXPECT_TRUE(context->draws.empty());
    batcher().setEnabled(true);
    batcher().flush();
    EXPECT_EQ(1u, context->draws.size());
}

TEST_F(RenderBatcherTest, ExceptionDuringFlushEndsWhatBeganAndLeavesTheBatcherUsable)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> failures;
        const char* error;
        int unlocks;
        int endPasses;
        int ends;
    };
    // The counts leave out the call made to fail, so a failing unlock or end counts 0. Cleanup
    // pairs what began: once locked, unlock follows even when writing fails; after a successful
    // begin, end follows; after a pass begins, endPass follows a failed render.
    const Case cases[] = {
        {"no primitive",
         {"context.getDynamicPrimitive"},
         "fake failure: context.getDynamicPrimitive",
         0,
         0,
         0},
        {"writing vertices", {"primitive.setVertexData"}, "fake failure: primitive.setVertexData", 1, 0, 0},
        {"uploading", {"primitive.unlock"}, "fake failure: primitive.unlock", 0, 0, 0},
        {"scissor", {"context.setScissor"}, "fake failure: context.setScissor", 1, 0, 0},
        {"shader parameter", {"shader.setFloat"}, "fake failure: shader.setFloat", 1, 0, 0},
        {"begin", {"shader.begin"}, "fake failure: shader.begin", 1, 0, 0},
        {"matrix", {"shader.setMatrix"}, "fake failure: shader.setMatrix", 1, 0, 1},
        {"beginPass", {"shader.beginPass"}, "fake failure: shader.beginPass", 1, 0, 1},
        {"render", {"primitive.render"}, "fake failure: primitive.render", 1, 1, 1},
        {"endPass", {"shader.endPass"}, "fake failure: shader.endPass", 1, 0, 1},
        {"end", {"shader.end"}, "fake failure: shader.end", 1, 1, 0},
        // The first error is the one that arrives.
        {"render, then endPass and end",
         {"primitive.render", "shader.endPass", "shader.end"},
         "fake failure: primitive.render",
         1,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh context for each case, so failures and pool state do not carry over.
        lang::Ptr<FakeContext> ctx = new FakeContext();
        lang::Ptr<gfx::Shader> sh = ctx->createShader("sprite", 0);
        lang::Ptr<gfx::Image> img = ctx->createImage(8, 8, 0, gfx::SurfaceFormat::A8R8G8B8, 0);
        RenderBatcher& b = *ctx->getBatcher();
        Quad q(1);
        b.add(RenderBatcher::KIND_SPRITES, sh.get(), q.corners, q.coords, nullptr, img.get());
        ctx->log.calls.clear();
        for (const char* f : c.failures)
            ctx->log.failOn(f);
        std::string error;
        try
        {
            b.flush();
        }
        catch (const gfx::GraphicsException& e)
        {
            error = e.what();
        }
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.unlocks, ctx->log.count("primitive.unlock"));
        EXPECT_EQ(c.endPasses, ctx->log.count("shader.endPass"));
        EXPECT_EQ(c.ends, ctx->log.count("shader.end"));

        // The failed batch is gone and nothing is held.
        ctx->log.clearFailures();
        EXPECT_TRUE(b.isEnabled());
        EXPECT_EQ(0, b.getVertexCount());
        EXPECT_EQ(nullptr, b.getImage());
        EXPECT_EQ(1, img->getRefCount());
        // After the failure, each pooled primitive is held only by the pool.
        for (const lang::Ptr<test::FakePrimitive>& p : ctx->getPool())
            EXPECT_EQ(1, p->getRefCount());

        // The next batch draws normally.
        ctx->draws.clear();
        Quad next(50);
        // A different x (50) shows the draw holds the new batch and no leftovers.
        b.add(RenderBatcher::KIND_SPRITES, sh.get(), next.corners, next.coords, nullptr, img.get());
        b.flush();
        ASSERT_EQ(1u, ctx->draws.size());
        ASSERT_EQ(6u, ctx->draws[0].positions.size());
        EXPECT_EQ(50.0f, ctx->draws[0].positions[0].x);
    }
}

TEST_F(RenderBatcherTest, FlushReleasesTheDynamicPrimitive)
{
    sprite(0);
    batcher().flush();
    sprite(1);
    batcher().flush();
    // One pooled primitive served both batches; nobody but the pool holds it.
    ASSERT_EQ(1u, context->getPool().size());
    EXPECT_EQ(1, context->getPool()[0]->getRefCount());
    EXPECT_EQ(2u, context->draws.size());
}
