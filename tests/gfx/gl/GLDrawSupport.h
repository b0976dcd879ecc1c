#pragma once

// A context of the loaded renderer library that draws with the shipped
// effect files: the test runs in a temporary working folder holding a copy
// of data/shaders/gl as "shaders/gl" (the library resolves data paths
// against the working folder and takes no absolute ones), and reads pixels
// back with glReadPixels. The tests of both libraries draw through these
// helpers (the fixed-function one ignores the effect files).

#include "GLTestSupport.h"

#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"

#include <GL/gl.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gltest
{

/// Switches the working folder to a fresh one with the effect files in
/// "shaders/gl" for its lifetime.
class ShaderFolder
{
public:
    ShaderFolder() : previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(std::filesystem::path(folder.getPath()) / "shaders");
        std::filesystem::copy(TARVOLO_SHADER_DIR, std::filesystem::path(folder.getPath()) / "shaders" / "gl",
                              std::filesystem::copy_options::recursive);
        std::filesystem::current_path(folder.getPath());
    }
    ~ShaderFolder() { std::filesystem::current_path(previous); }
    ShaderFolder(const ShaderFolder&) = delete;
    ShaderFolder& operator=(const ShaderFolder&) = delete;

    /// Writes a file relative to the working folder.
    void write(const std::string& relative, const std::string& content) const
    {
        test::writeFile(folder.file(relative), content);
    }

private:
    std::filesystem::path previous;
    test::TempFolder folder;
};

/// An RGBA pixel read from the bound framebuffer, (x, y) from the top left
/// of a surface `height` rows high.
struct Pixel
{
    int r, g, b, a;
};

inline Pixel readPixel(int x, int y, int height)
{
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Pixel{p[0], p[1], p[2], p[3]};
}

#define EXPECT_PIXEL(pixel, red, green, blue)                                                                \
    do                                                                                                       \
    {                                                                                                        \
        const ::gltest::Pixel seen = (pixel);                                                                \
        EXPECT_NEAR((red), seen.r, 2);                                                                       \
        EXPECT_NEAR((green), seen.g, 2);                                                                     \
        EXPECT_NEAR((blue), seen.b, 2);                                                                      \
    } while (false)

/// GLFixture with the shader folder set up: `context` is made in SetUp with
/// its shader path set to "shaders/gl".
class GLDrawFixture : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        context = create();
        ASSERT_TRUE(context) << "createContext returned null";
        context->setShaderPath("shaders/gl");
    }
    void TearDown() override { context = nullptr; }

    ShaderFolder shaders;
    lang::Ptr<gfx::Context> context;
};

const int W = GLFixture::WIDTH;
const int H = GLFixture::HEIGHT;

/// A w x h image of one pixel value in `format`.
inline lang::Ptr<gfx::Image> flatImage(gfx::Context& context, int w, int h, gfx::SurfaceFormat format,
                                       const std::vector<uint8_t>& pixel)
{
    lang::Ptr<gfx::Image> image(context.createImage(w, h, 0, format, 0));
    std::vector<uint8_t> data;
    for (int i = 0; i < w * h; ++i)
        data.insert(data.end(), pixel.begin(), pixel.end());
    image->setData(0, 0, data.data(), w * static_cast<int>(pixel.size()), 0, w, h, format);
    return image;
}

/// A 16 x 16 image loaded from a PNG of four quadrants: red, green, blue and
/// white (top left, top right, bottom left, bottom right).
inline lang::Ptr<gfx::Image> loadQuadrants(gfx::Context& context)
{
    test::PngFixture png;
    png.width = 16;
    png.height = 16;
    png.pixels = test::quadrants(16, 16);
    const test::Bytes bytes = test::makePng(png);
    lang::Ptr<io::InputStream> stream(
        new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
    return lang::Ptr<gfx::Image>(context.createImage(stream.get(), "quadrants.png"));
}

/// The message of the engine exception `call` throws, or "<no exception>".
inline std::string messageOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "<no exception>";
}

/// begin and the one pass of `shader`, then `draw`, endPass and end.
inline void onePass(
    gfx::Shader& shader, const std::function<void()>& draw = [] {})
{
    shader.begin();
    shader.beginPass(0);
    draw();
    shader.endPass();
    shader.end();
}

/// Whether 2D texturing is on for `unit`; leaves `restoreUnit` active, as
/// the library's record has it.
inline bool texturingOn(int unit, int restoreUnit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    const bool on = glIsEnabled(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0 + restoreUnit);
    return on;
}

inline std::vector<float> floats(GLenum query, int count)
{
    std::vector<float> values(static_cast<size_t>(count), -1.0f);
    glGetFloatv(query, values.data());
    return values;
}

/// A full-screen quad of two triangles in clip space.
struct Quad
{
    float4 positions[6] = {float4(-1, 1, 0, 1),  float4(1, 1, 0, 1), float4(-1, -1, 0, 1),
                           float4(-1, -1, 0, 1), float4(1, 1, 0, 1), float4(1, -1, 0, 1)};
    float4 coords[6] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0),
                        float4(0, 1, 0, 0), float4(1, 0, 0, 0), float4(1, 1, 0, 0)};
};

/// The full-screen quad in a dynamic primitive with the same coordinates in
/// two texture sets, for drawing with a base map and a mask.
inline gfx::Primitive* twoMapQuad(gfx::Context& context)
{
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    gfx::Primitive* primitive = context.getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 6, 0);
    const Quad quad;
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, quad.positions, 6);
    primitive->setTextureCoordinates(0, 0, quad.coords, 6);
    primitive->setTextureCoordinates(0, 1, quad.coords, 6);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(6);
    primitive->unlock();
    return primitive;
}

} // namespace gltest
