#pragma once

#include "gfx/Texture.h"
#include "gfx/gl/GLBackEnd.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

/// An OpenGL 2D texture with every level allocated at creation; with usage
/// bit 0x08 or 0x10 also a render target (a framebuffer with a 16-bit depth
/// buffer, cleared to (1, 0, 1, 0)). All binds go through the state record.
class GL_Texture : public Texture
{
public:
    /// `mipLevels` extra levels beyond level 0. Throws gfx::GraphicsException
    /// for a size above GL_MAX_TEXTURE_SIZE, a format OpenGL cannot take, and
    /// a render target without framebuffer support or an incomplete one.
    GL_Texture(Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
               int usage);
    ~GL_Texture() override;

    GL_Texture(const GL_Texture&) = delete;
    GL_Texture& operator=(const GL_Texture&) = delete;

    /// Only LOCK_READ: reads level 0 back for getData.
    void lock(int mode) override;
    void unlock() override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    SurfaceFormat getFormat() const override { return format; }
    /// Pixels of another uncompressed format than the texture's are
    /// converted first; rows may be padded (`pitch` bytes apart).
    void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                 const SurfaceFormat& format) override;
    Rect getRect() const override;
    int getData(void** pixels, int* pitch) override;
    const std::string& getName() const override { return name; }
    void setName(const std::string& name) override { this->name = name; }

    GLuint getTextureName() const { return texture; }
    GLuint getFramebuffer() const { return framebuffer; }

    /// Whether render targets get framebuffer objects.
    static bool framebuffersSupported();
    /// Draws into the framebuffer (0: the window) from here on.
    static void bindFramebuffer(GLuint framebuffer);

private:
    void create(int mipLevels, int usage);
    /// Deletes the OpenGL objects and clears them from the state record.
    void releaseGL();
    void createRenderTarget();

    GLuint texture;
    GLuint framebuffer;
    GLuint depthBuffer;
    int width;
    int height;
    SurfaceFormat format;
    std::string name;
    int lockState;
    std::vector<uint8_t> readBack;
};

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
