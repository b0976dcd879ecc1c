/*
 * Driver tests run under a Mesa override with an extension removed, each checking one fallback.
 * Without non-power-of-two textures, images are padded to power-of-two textures yet still draw
 * only their own region. Without buffer objects, primitives draw from client memory. Without
 * framebuffer objects, render-target images throw while plain images load. Each test first asserts
 * its override, so that running it outside its ctest entry fails with a plain message.
 */
#include "../GLDrawSupport.h"

#include "gfx/GraphicsException.h"
#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "gfx/Texture.h"
#include "io/ByteArrayInputStream.h"
#include "support/ImageFixtures.h"

#include <cstdlib>
#include <string>

// Each test runs in a ctest entry of its own that sets MESA_EXTENSION_OVERRIDE
// (and for some a version override): Mesa reads them when the first context
// is made.

using gltest::readPixel;

namespace
{

// The fixture's height, passed to readPixel with every coordinate.
const int H = gltest::GLFixture::HEIGHT;

// Returns an empty string when the variable is unset, so the assertions fail with a message rather
// than compare against null.
std::string extensionOverride()
{
    const char* value = std::getenv("MESA_EXTENSION_OVERRIDE");
    return value ? value : "";
}

} // namespace

class GLDriverResources : public gltest::GLDrawFixture
{
};

TEST_F(GLDriverResources, WithoutNonPowerOfTwoTexturesImagesKeepTheirSize)
{
    ASSERT_EQ("-GL_ARB_texture_non_power_of_two", extensionOverride()) << "run through its ctest entry";
    test::PngFixture png;
    png.width = 100;
    png.height = 60;
    png.pixels = test::quadrants(100, 60);
    const test::Bytes bytes = test::makePng(png);
    lang::Ptr<io::InputStream> stream(
        new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
    lang::Ptr<gfx::Image> image(context->createImage(stream.get(), "q.png"));
    EXPECT_EQ(100, image->getWidth());
    EXPECT_EQ(60, image->getHeight());
    // Each axis is padded to the next power of two: 100 becomes 128 and 60 becomes 64, while the
    // image keeps reporting 100 by 60.
    EXPECT_EQ(128, image->getTexture()->getWidth());
    EXPECT_EQ(64, image->getTexture()->getHeight());

    context->clear(0xFF000040, true, true, false);
    // The whole 100 by 60 source is drawn at (4, 4), scaled to 50 by 30. Each quadrant then covers
    // 25 by 15 pixels, centred near (16, 11), (41, 11), (16, 26) and (41, 26). (60, 40) lies
    // outside the 4..54 by 4..34 area and keeps the clear colour.
    image->drawRegion(context.get(), 4, 4, 0, 0, 100, 60, 50, 30);
    context->flush();
    EXPECT_PIXEL(readPixel(16, 11, H), 255, 0, 0);
    EXPECT_PIXEL(readPixel(41, 11, H), 0, 255, 0);
    EXPECT_PIXEL(readPixel(16, 26, H), 0, 0, 255);
    EXPECT_PIXEL(readPixel(41, 26, H), 255, 255, 255);
    EXPECT_PIXEL(readPixel(60, 40, H), 0, 0, 64);
}

TEST_F(GLDriverResources, WithoutBufferObjectsPrimitivesDrawFromClientMemory)
{
    ASSERT_EQ("-GL_ARB_vertex_buffer_object", extensionOverride()) << "run through its ctest entry";
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-vertexcolor", 0));
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 3, 3, 0));
    // With identity matrices, this one triangle covers the whole clip square from -1 to 1. The
    // colours are given on the 0 to 255 scale.
    const float4 positions[3] = {float4(-1, -1, 0, 1), float4(3, -1, 0, 1), float4(-1, 3, 0, 1)};
    const float4 colours[3] = {float4(0, 255, 0, 255), float4(0, 255, 0, 255), float4(0, 255, 0, 255)};
    const int32_t indices[3] = {0, 1, 2};
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 3);
    primitive->setDiffuseColours(0, colours, 3);
    primitive->setIndices(0, indices, 3);
    primitive->unlock();
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    primitive->setShader(effect.get());
    context->clear(0xFF000000, true, true, false);
    ASSERT_EQ(1, effect->begin());
    effect->beginPass(0);
    primitive->render();
    effect->endPass();
    effect->end();
    primitive->setShader(nullptr);
    EXPECT_PIXEL(readPixel(20, 20, H), 0, 255, 0);
    // Shapes go through the context's client-memory primitives as always.
    context->fillRect(0xFFFF0000, 0, 0, 8, 8);
    context->flush();
    EXPECT_PIXEL(readPixel(4, 4, H), 255, 0, 0);
}

TEST_F(GLDriverResources, WithoutFramebufferObjectsRenderTargetsThrow)
{
    ASSERT_EQ("-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object", extensionOverride())
        << "run through its ctest entry";
    // Asking with flags 0x08 throws without framebuffer objects, while the same request with flags
    // 0 below loads.
    EXPECT_THROW(lang::Ptr<gfx::Image>(context->createImage(32, 32, 0, gfx::SurfaceFormat::A8B8G8R8, 0x08)),
                 gfx::GraphicsException);
    // Plain images still work.
    lang::Ptr<gfx::Image> image(context->createImage(32, 32, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    EXPECT_EQ(32, image->getWidth());
}
