#pragma once

// Helpers of the fixed-function library's tests: its context on the hidden
// test window, flat images, one-pass draws and OpenGL read-backs.

#include "gfx/gl/GLDrawSupport.h"

#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "lang/Exception.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gl1test
{

const int W = gltest::GLFixture::WIDTH;
const int H = gltest::GLFixture::HEIGHT;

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

} // namespace gl1test
