#pragma once

// A context of the OpenGL 2.0 library that draws with the shipped effect
// files: the test runs in a temporary working folder holding a copy of
// data/shaders/gl as "shaders/gl" (the library resolves data paths against
// the working folder and takes no absolute ones), and reads pixels back
// with glReadPixels.

#include "GLTestSupport.h"

#include "support/TempFolder.h"

#include <GL/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>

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

} // namespace gltest
