/*
 * Tests of the library's GL_Texture on the test's own context. They check when mipmapped
 * minification is chosen, how padded rows are packed on upload, format conversion, compressed
 * read-back and clean-up of the state record on delete. Textures are made without a context, and
 * the tests read results back through OpenGL or through lock, getData and unlock, with unlock
 * called last.
 */
#include "GLStateFixture.h"

#include "gfx/GraphicsException.h"
#include "gfx/gl/GL_Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Textures of the library on the test's own context.

using gfx::SurfaceFormat;
using gfx::gl2::GL_Texture;
using gltest::GLStateFixture;

namespace
{

// Binds on whatever unit is active, reads the filter, then unbinds and clears record slot 0 so the
// record matches OpenGL again.
GLint minFilterOf(const GL_Texture& texture)
{
    glBindTexture(GL_TEXTURE_2D, texture.getTextureName());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    gfx::gl2::currentState.boundTextures[0] = 0;
    return filter;
}

TEST_F(GLStateFixture, MinFilterMipmapsOnlyAFullChain)
{
    struct Case
    {
        int width, height, levels;
        GLint filter;
    };
    // A 256 by 64 texture needs levels 1 to 8 to reach 1 by 1 (256 >> 8 = 1), so only 8 extra
    // levels give the mipmap filter. A 1 by 1 texture is already a full chain with no extra
    // levels.
    const Case cases[] = {
        {256, 64, 8, GL_LINEAR_MIPMAP_NEAREST},
        {256, 64, 3, GL_LINEAR},
        {256, 64, 0, GL_LINEAR},
        {1, 1, 0, GL_LINEAR_MIPMAP_NEAREST},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " levels " +
                     std::to_string(c.levels));
        lang::Ptr<GL_Texture> texture(
            new GL_Texture(nullptr, c.width, c.height, c.levels, SurfaceFormat::A8B8G8R8, 0));
        EXPECT_EQ(c.filter, minFilterOf(*texture));
        glBindTexture(GL_TEXTURE_2D, texture->getTextureName());
        GLint width = 0;
        // Checks that the last requested level exists at the halved width, for example 256 >> 3 =
        // 32.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(std::max(c.width >> c.levels, 1), width);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(GLStateFixture, PaddedRowsUploadUnskewed)
{
    lang::Ptr<GL_Texture> texture(new GL_Texture(nullptr, 3, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    // Rows of 3 pixels, 16 bytes apart.
    std::vector<uint8_t> pixels(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[static_cast<size_t>(y * 16 + x * 4 + c)] = static_cast<uint8_t>(y * 100 + x * 10 + c);
    texture->setData(0, 0, pixels.data(), 16, 0, 3, 2, SurfaceFormat::A8B8G8R8);
    texture->lock(gfx::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    texture->getData(&data, &pitch);
    // Read back, rows are packed tightly at 12 bytes. read[12] is row 1, pixel 0, channel 0 = 100,
    // and offset 12 + 8 + 3 is row 1, pixel 2, channel 3 = 123.
    ASSERT_EQ(12, pitch);
    const uint8_t* read = static_cast<const uint8_t*>(data);
    EXPECT_EQ(100, read[12]);
    EXPECT_EQ(123, read[12 + 2 * 4 + 3]);
    texture->unlock();
}

TEST_F(GLStateFixture, ConvertsOtherFormatsOnUpload)
{
    lang::Ptr<GL_Texture> texture(new GL_Texture(nullptr, 1, 1, 0, SurfaceFormat::A8B8G8R8, 0));
    // Packed as alpha 0x80, red 0x10, green 0x20 and blue 0x30. The A8B8G8R8 texture holds them in
    // memory as red, green, blue, alpha.
    const uint32_t argb = 0x80102030; // A8R8G8B8
    texture->setData(0, 0, &argb, 4, 0, 1, 1, SurfaceFormat::A8R8G8B8);
    texture->lock(gfx::ContextObject::LOCK_READ);
    void* data = nullptr;
    texture->getData(&data, nullptr);
    const uint8_t* rgba = static_cast<const uint8_t*>(data);
    EXPECT_EQ(0x10, rgba[0]);
    EXPECT_EQ(0x20, rgba[1]);
    EXPECT_EQ(0x30, rgba[2]);
    EXPECT_EQ(0x80, rgba[3]);
    texture->unlock();
}

TEST_F(GLStateFixture, CompressedTexturesReadBackTheirBlocks)
{
    if (!GLEW_EXT_texture_compression_s3tc)
        GTEST_SKIP() << "no S3TC on this driver";
    lang::Ptr<GL_Texture> texture(new GL_Texture(nullptr, 4, 4, 0, SurfaceFormat::DXT1, 0));
    // One DXT1 block: two colours and an index per pixel.
    const uint8_t block[8] = {0x00, 0xF8, 0xE0, 0x07, 0x55, 0x55, 0xAA, 0xAA};
    texture->setData(0, 0, block, 8, 0, 4, 4, SurfaceFormat::DXT1);
    texture->lock(gfx::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    texture->getData(&data, &pitch);
    // A DXT1 row of 4 by 4 blocks takes 8 bytes per block, and this texture is one block wide.
    EXPECT_EQ(8, pitch);
    EXPECT_EQ(0, std::memcmp(block, data, 8));
    texture->unlock();
}

TEST_F(GLStateFixture, DeletingATextureClearsItFromTheRecord)
{
    GLuint name = 0;
    {
        lang::Ptr<GL_Texture> texture(new GL_Texture(nullptr, 2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
        name = texture->getTextureName();
        // Makes both the record and OpenGL show the texture bound on unit 0. Destroying it at the
        // end of the scope must clear both.
        gfx::gl2::currentState.activeTextureUnit = GL_TEXTURE0;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, name);
        gfx::gl2::currentState.boundTextures[0] = name;
    }
    EXPECT_EQ(0u, gfx::gl2::currentState.boundTextures[0]);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
}

} // namespace
