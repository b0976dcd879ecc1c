// Compiled into the tests of both renderer libraries: each program runs
// these against the library it loads (GL_DRAW_SUITE names the suite there).

#include "GLDrawSupport.h"

#include "gfx/GraphicsException.h"
#include "gfx/PlatformId.h"
#include "gfx/RenderStatistics.h"
#include "gfx/Texture.h"
#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"

#include <cstdint>
#include <string>

#ifndef GL_DRAW_SUITE
#define GL_DRAW_SUITE GLDrawFixture
#endif

using gltest::H;
using gltest::messageOf;
using gltest::readPixel;

namespace
{

using GL_DRAW_SUITE = gltest::GLDrawFixture;

// Vertex colours, no depth test, no culling, no blending, in either library.
lang::Ptr<gfx::Shader> vertexColourEffect(gfx::Context& context)
{
    const bool templates = context.getPlatform() == gfx::PLATFORM_GL1;
    return lang::Ptr<gfx::Shader>(
        context.createShader(templates ? "sprite-plain" : "shaders/gl/2d-vertexcolor", 0));
}

TEST_F(GL_DRAW_SUITE, LogsTheDriverOnTheGLChannelToStandardError)
{
    testing::internal::CaptureStderr();
    lang::Ptr<gfx::Context> context = create();
    const std::string output = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(context);
    for (const char* record : {"[INFO] (GL): Vendor: ", "[INFO] (GL): Renderer: ", "[INFO] (GL): Version: "})
    {
        SCOPED_TRACE(record);
        EXPECT_NE(std::string::npos, output.find(record)) << output;
    }
    EXPECT_NE(std::string::npos, output.find("GL_Context.cpp(")) << output;
}

// A primitive straight from createPrimitive is held by nobody: drawing it
// must not be what releases it, whatever the sort.
TEST_F(GL_DRAW_SUITE, NewPrimitiveOutlivesASortedDraw)
{
    struct Case
    {
        int sortMode;
        int firstIndex;
        int r, g, b;
    };
    // The camera is below both triangles; the unused seventh vertex moves the
    // box centre to z -1.5, nearer the red triangle.
    const Case cases[] = {
        {1, 0, 255, 0, 0}, // back to front: red, the nearer, drawn last
        {2, 3, 0, 255, 0}, // front to back: green drawn last
        {3, 3, 0, 255, 0}, // inside out: red is nearer the centre
        {4, 0, 255, 0, 0}, // outside in
    };
    lang::Ptr<gfx::Shader> effect = vertexColourEffect(*context);
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    // Two triangles over the same pixels: green at z 0.5, red at z -0.5.
    const float4 positions[7] = {float4(-1, -1, 0.5f, 1),  float4(3, -1, 0.5f, 1),  float4(-1, 3, 0.5f, 1),
                                 float4(-1, -1, -0.5f, 1), float4(3, -1, -0.5f, 1), float4(-1, 3, -0.5f, 1),
                                 float4(0, 0, -3.5f, 1)};
    const float4 green(0, 255, 0, 255), red(255, 0, 0, 255);
    const float4 colours[7] = {green, green, green, red, red, red, red};
    const int32_t indices[6] = {3, 4, 5, 0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sortMode);
        gfx::Primitive* primitive = context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 7, 6, 0);
        ASSERT_EQ(0, primitive->getRefCount());
        primitive->lock(gfx::ContextObject::LOCK_WRITE);
        primitive->setPositions(0, positions, 7);
        primitive->setDiffuseColours(0, colours, 7);
        primitive->setIndices(0, indices, 6);
        primitive->setIndexRangeBegin(0);
        primitive->setIndexRangeEnd(6);
        primitive->unlock();
        // The sort takes the world matrix and camera only while it is on.
        effect->setSortMode(c.sortMode);
        effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
        effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
        effect->setVector(gfx::ShaderParam::CAMERAP, float4(0, 0, -10, 1));
        primitive->setShader(effect.get());
        context->clear(0xFF000000, true, true, false);
        context->statistics.reset();
        gltest::onePass(*effect, [&] { primitive->render(); });
        EXPECT_EQ(0, primitive->getRefCount());
        EXPECT_EQ(1, context->statistics.get(gfx::RenderStatistics::DRAW_CALLS));
        int32_t sorted[6];
        primitive->getIndices(0, sorted, 6);
        EXPECT_EQ(c.firstIndex, sorted[0]);
        EXPECT_PIXEL(readPixel(8, 8, H), c.r, c.g, c.b);
        primitive->setShader(nullptr);
        lang::Ptr<gfx::Primitive> release(primitive);
    }
    effect->setSortMode(0);
}

// Restoring a saved record brings OpenGL along: a pass that follows sends
// what differs from the restored settings, not from stale ones.
TEST_F(GL_DRAW_SUITE, RestoredRenderStateIsWhatOpenGLHolds)
{
    struct Case
    {
        const char* name;
        uint32_t savedAfter;
        uint32_t between;
        uint32_t after;
        bool blendAfterRestore;
        bool blendAfterPass;
    };
    const uint32_t OPAQUE = 0xFFFF0000u, BLENDED = 0x80FF0000u;
    const Case cases[] = {
        {"saved opaque, blended between, opaque after", OPAQUE, BLENDED, OPAQUE, false, false},
        {"saved opaque, blended between, blended after", OPAQUE, BLENDED, BLENDED, false, true},
        {"saved blended, opaque between, opaque after", BLENDED, OPAQUE, OPAQUE, true, false},
        {"saved blended, opaque between, blended after", BLENDED, OPAQUE, BLENDED, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->fillRect(c.savedAfter, 0, 0, 8, 8);
        context->flush();
        context->saveRenderState("saved");
        context->fillRect(c.between, 0, 0, 8, 8);
        context->flush();
        EXPECT_EQ(c.between == BLENDED, glIsEnabled(GL_BLEND) == GL_TRUE);
        context->restoreRenderState("saved");
        EXPECT_EQ(c.blendAfterRestore, glIsEnabled(GL_BLEND) == GL_TRUE);
        context->fillRect(c.after, 0, 0, 8, 8);
        context->flush();
        EXPECT_EQ(c.blendAfterPass, glIsEnabled(GL_BLEND) == GL_TRUE);
    }
    // An unknown name changes nothing.
    context->restoreRenderState("never saved");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GL_DRAW_SUITE, BadTexturesAndImagesThrow)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::string max = std::to_string(maxSize);
    EXPECT_EQ("Texture is too large: " + std::to_string(maxSize + 1) + "x1, maximum supported size: " + max +
                  "x" + max,
              messageOf(
                  [&] {
                      lang::Ptr<gfx::Texture>(
                          context->createTexture(maxSize + 1, 1, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
                  }));
    EXPECT_EQ("Unsupported texture format: X8R8G8B8", messageOf(
                                                          [&] {
                                                              lang::Ptr<gfx::Texture>(context->createTexture(
                                                                  4, 4, 0, gfx::SurfaceFormat::X8R8G8B8, 0));
                                                          }));
    EXPECT_EQ("Cube textures not supported", messageOf([&] { context->createCubeTexture(); }));
    lang::Ptr<gfx::Texture> texture(context->createTexture(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    EXPECT_EQ("Only LOCK_READ is supported when locking texture",
              messageOf([&] { texture->lock(gfx::ContextObject::LOCK_WRITE); }));
    EXPECT_EQ("Texture must be locked with LOCK_READ before getData() can be called",
              messageOf([&] { texture->getData(nullptr, nullptr); }));
    EXPECT_THROW(texture->lock(gfx::ContextObject::LOCK_WRITE), gfx::GraphicsException);

    EXPECT_THROW(lang::Ptr<gfx::Texture>(context->createTexture("none.png")), io::IOException);
    const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    lang::Ptr<io::InputStream> stream(new io::ByteArrayInputStream(garbage, sizeof(garbage)));
    EXPECT_THROW(lang::Ptr<gfx::Image>(context->createImage(stream.get(), "x.png")), io::IOException);

    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    EXPECT_THROW(lang::Ptr<gfx::Primitive>(context->createPrimitive(3, format, 4, 65536, 0)),
                 gfx::GraphicsException);
}

} // namespace
