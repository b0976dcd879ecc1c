/*
 * Creates 2D OpenGL textures, optionally with a framebuffer and a 16-bit depth renderbuffer so
 * they can be drawn into, and moves pixels in and out of them. uploadOf maps surface formats to an
 * OpenGL format and type. framebufferCalls picks the core or EXT framebuffer entry points anew on
 * every call. Textures are bound only on unit 0 through `currentState`, and each operation leaves
 * unit 0 unbound afterwards. The file-wide boundFramebuffer remembers the bound framebuffer, so
 * that creating a target can restore it. Reading pixels back needs lock(LOCK_READ), then getData,
 * then unlock.
 */
#include "gfx/gl/GL_Texture.h"

#include "gfx/GraphicsException.h"
#include "gfx/gl/GLBackEnd.h"

#include <algorithm>
#include <cstring>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

struct Upload
{
    GLenum format;
    GLenum type;
    bool compressed;
};

// Any format not listed returns false. Both channel orders of the 24- and 32-bit formats map to
// the same OpenGL format and type.
bool uploadOf(SurfaceFormat format, Upload& upload)
{
    switch (format)
    {
    case SurfaceFormat::R8G8B8:
    case SurfaceFormat::B8G8R8:
        upload = {GL_RGB, GL_UNSIGNED_BYTE, false};
        return true;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::A8B8G8R8:
        upload = {GL_RGBA, GL_UNSIGNED_BYTE, false};
        return true;
    case SurfaceFormat::R5G6B5:
        upload = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
        return true;
    case SurfaceFormat::L8:
        upload = {GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
        return true;
    case SurfaceFormat::A8L8:
        upload = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
        return true;
    case SurfaceFormat::R4G4B4A4:
        upload = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false};
        return true;
    case SurfaceFormat::R5G5B5A1:
        upload = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false};
        return true;
    case SurfaceFormat::A8:
        upload = {GL_ALPHA, GL_UNSIGNED_BYTE, false};
        return true;
    case SurfaceFormat::DXT1:
        // Compressed entries carry type 0, because compressed uploads take no pixel type.
        upload = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, true};
        return true;
    case SurfaceFormat::DXT3:
        upload = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, true};
        return true;
    case SurfaceFormat::DXT5:
        upload = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, true};
        return true;
    default:
        return false;
    }
}

// Throws a message that names the format, so callers never handle an unusable Upload.
Upload requireUpload(SurfaceFormat format)
{
    Upload upload;
    if (!uploadOf(format, upload))
        throw GraphicsException(lang::Format("Unsupported texture format: {0}", format.getName()));
    return upload;
}

// A new target reads magenta until drawn into: opaque here, transparent in
// the OpenGL 2.0 library.
#ifdef TARVOLO_GL1
const float FIRST_CLEAR_ALPHA = 1.0f;
#else
const float FIRST_CLEAR_ALPHA = 0.0f;
#endif

// The framebuffer bound now, so that creating a target does not unbind the
// one being drawn into.
GLuint boundFramebuffer = 0;

// The core entry points, or the EXT ones where only those exist (OpenGL 2.1
// without GL_ARB_framebuffer_object); the enums are the same.
struct FramebufferCalls
{
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;

    // True only when all ten entry points are non-null.
    bool complete() const
    {
        return genFramebuffers && bindFramebuffer && framebufferTexture2D && checkFramebufferStatus &&
               deleteFramebuffers && genRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && deleteRenderbuffers;
    }
};

FramebufferCalls framebufferCalls()
{
#ifdef TARVOLO_GL1
    // Only the EXT extension here; its entry points are null when GLEW does
    // not report it, so nothing is called then.
    if (!GLEW_EXT_framebuffer_object)
        return FramebufferCalls{};
    FramebufferCalls ext = {glGenFramebuffersEXT,         glBindFramebufferEXT,
                            glFramebufferTexture2DEXT,    glCheckFramebufferStatusEXT,
                            glDeleteFramebuffersEXT,      glGenRenderbuffersEXT,
                            glBindRenderbufferEXT,        glRenderbufferStorageEXT,
                            glFramebufferRenderbufferEXT, glDeleteRenderbuffersEXT};
    return ext;
#else
    FramebufferCalls core = {glGenFramebuffers,        glBindFramebuffer,     glFramebufferTexture2D,
                             glCheckFramebufferStatus, glDeleteFramebuffers,  glGenRenderbuffers,
                             glBindRenderbuffer,       glRenderbufferStorage, glFramebufferRenderbuffer,
                             glDeleteRenderbuffers};
    // If the core set is incomplete, the EXT set is returned even when it is incomplete too, so
    // callers check complete() or the pointer they need.
    if (core.complete())
        return core;
    FramebufferCalls ext = {glGenFramebuffersEXT,         glBindFramebufferEXT,
                            glFramebufferTexture2DEXT,    glCheckFramebufferStatusEXT,
                            glDeleteFramebuffersEXT,      glGenRenderbuffersEXT,
                            glBindRenderbufferEXT,        glRenderbufferStorageEXT,
                            glFramebufferRenderbufferEXT, glDeleteRenderbuffersEXT};
    return ext;
#endif
}

void activateUnit0()
{
    if (currentState.activeTextureUnit != GL_TEXTURE0)
    {
        currentState.activeTextureUnit = GL_TEXTURE0;
        glActiveTexture(GL_TEXTURE0);
    }
}

// Goes through the record, so rebinding the texture already on unit 0 makes no OpenGL call.
void bindOnUnit0(GLuint texture)
{
    activateUnit0();
    if (currentState.boundTextures[0] != texture)
    {
        currentState.boundTextures[0] = texture;
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

} // namespace

GL_Texture::GL_Texture(Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                       int usage)
    : Texture(context), texture(0), framebuffer(0), depthBuffer(0), width(width), height(height),
      format(format), name(), lockState(0), readBack()
{
    // Every check in create throws before glGenTextures, and a failed render target is released
    // inside create, so a constructor that throws leaves no OpenGL objects behind.
    create(mipLevels, usage);
}

GL_Texture::~GL_Texture()
{
    releaseGL();
}

// True only when every framebuffer entry point that a target needs was found.
bool GL_Texture::framebuffersSupported()
{
    return framebufferCalls().complete();
}

void GL_Texture::bindFramebuffer(GLuint target)
{
    const FramebufferCalls calls = framebufferCalls();
    // Without framebuffer objects, binding 0 only resets the tracked value, and any other target
    // throws.
    if (calls.bindFramebuffer == nullptr)
    {
        if (target != 0)
            throw GraphicsException(lang::Format("Render targets not supported"));
        boundFramebuffer = 0;
        return;
    }
    // Recorded before the call, so createRenderTarget restores this framebuffer afterwards.
    boundFramebuffer = target;
    calls.bindFramebuffer(GL_FRAMEBUFFER, target);
}

void GL_Texture::create(int mipLevels, int usage)
{
    // Releases first, so calling create again discards the earlier texture and target.
    releaseGL();
    // Counts how many times the larger side halves down to 1; for 256x64 fullChain is 8.
    int largest = std::max(width, height);
    int fullChain = 0;
    while (largest > 1)
    {
        largest >>= 1;
        ++fullChain;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        throw GraphicsException(lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
                                             width, height, maxSize, maxSize));
    // The upper limit of 31 keeps `width >> level` a valid shift of an int.
    if (width < 0 || height < 0 || mipLevels < 0 || mipLevels > 31)
        throw GraphicsException(
            lang::Format("Invalid texture size {0}x{1} with {2} extra levels", width, height, mipLevels));
    const Upload upload = requireUpload(format);
#ifdef TARVOLO_GL1
    // Without framebuffer objects a target is a plain texture, and drawing
    // meant for it goes on into the back buffer.
    const bool renderTarget = (usage & 0x18) != 0 && framebufferCalls().complete();
#else
    const bool renderTarget = (usage & 0x18) != 0;
    if (renderTarget && !framebufferCalls().complete())
        throw GraphicsException(lang::Format("Render targets not supported: no framebuffer objects"));
#endif

    glGenTextures(1, &texture);
    bindOnUnit0(texture);
    // Mipmapped filtering is used only when the levels reach 1x1. For 256x64, mipLevels 8 gives
    // GL_LINEAR_MIPMAP_NEAREST and 7 gives GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipLevels == fullChain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Allocates empty storage for levels 0 to mipLevels, each halved with a floor of 1; for
    // 256x64, level 7 is 2x1. Compressed formats get their storage in setData.
    if (!upload.compressed)
        for (int level = 0; level <= mipLevels; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(upload.format), std::max(width >> level, 1),
                         std::max(height >> level, 1), 0, upload.format, upload.type, nullptr);
    if (renderTarget)
    {
        try
        {
            createRenderTarget();
        }
        catch (...)
        {
            // The texture and any partly built target are deleted before the exception continues.
            releaseGL();
            throw;
        }
    }
    // Leaves unit 0 unbound in both the record and OpenGL.
    bindOnUnit0(0);
}

void GL_Texture::createRenderTarget()
{
    const FramebufferCalls calls = framebufferCalls();
    // The framebuffer is bound directly rather than through bindFramebuffer, so boundFramebuffer
    // still names the previous one, which is rebound at the end.
    calls.genFramebuffers(1, &framebuffer);
    calls.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    calls.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    calls.genRenderbuffers(1, &depthBuffer);
    calls.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    // The depth renderbuffer has the same size as the texture, and the colour attachment is level
    // 0.
    calls.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    calls.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // These parameters go to the texture on unit 0, which create bound.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An incomplete target would silently draw nothing.
    const GLenum status = calls.checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        // The scissor box is the window's; the whole target is cleared.
        const bool scissor = currentState.isEnabled(GL_SCISSOR_TEST);
        // Scissor is switched directly and switched back, so the record's capability entry stays
        // correct.
        if (scissor)
            glDisable(GL_SCISSOR_TEST);
        // The depth mask must be on for glClear to clear depth; afterwards it is left off, through
        // the record.
        setGLDepthMask(true);
        setGLClearColour(1.0f, 0.0f, 1.0f, FIRST_CLEAR_ALPHA);
        // Fills the target with magenta (1, 0, 1) at FIRST_CLEAR_ALPHA, and clears depth to its
        // clear value.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setGLDepthMask(false);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    }
    // The bindings are restored before any throw, so a failed target does not leave its
    // framebuffer bound.
    calls.bindRenderbuffer(GL_RENDERBUFFER, 0);
    calls.bindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw GraphicsException(lang::Format("Render target {0}x{1} {2} is incomplete (status {3})", width,
                                             height, format.getName(), static_cast<double>(status)));
}

void GL_Texture::releaseGL()
{
    // Every name is zeroed after it is deleted, so a second releaseGL does nothing.
    if (texture != 0)
    {
        // OpenGL unbinds a deleted texture from every unit: so must the record.
        for (GLuint& bound : currentState.boundTextures)
            if (bound == texture)
                bound = 0;
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    if (depthBuffer != 0 || framebuffer != 0)
    {
        // The entry points are looked up again, with the same core or EXT choice that created the
        // objects.
        const FramebufferCalls calls = framebufferCalls();
        if (depthBuffer != 0)
            calls.deleteRenderbuffers(1, &depthBuffer);
        if (framebuffer != 0)
        {
            if (boundFramebuffer == framebuffer)
                boundFramebuffer = 0;
            calls.deleteFramebuffers(1, &framebuffer);
        }
        depthBuffer = 0;
        framebuffer = 0;
        glFinish();
    }
}

void GL_Texture::setData(int x, int y, const void* pixels, int pitch, int level, int w, int h,
                         const SurfaceFormat& dataFormat)
{
    // Null data or an empty region uploads nothing.
    if (pixels == nullptr || w <= 0 || h <= 0)
        return;
    SurfaceFormat uploadFormat = dataFormat;
    std::vector<uint8_t> converted;
    const void* data = pixels;
    int dataPitch = pitch;
    // Only uncompressed data in another format is converted, to the texture's format with tightly
    // packed rows; compressed data is sent as it is.
    if (dataFormat != format && !dataFormat.isCompressed() && !format.isCompressed())
    {
        // Throws here if the texture's own format has no upload, before any buffer is allocated.
        requireUpload(format);
        dataPitch = SurfaceFormat::getDataSize(format, 1, w);
        converted.resize(static_cast<size_t>(SurfaceFormat::getDataSize(format, h, w)));
        SurfaceFormat::convert(format, converted.data(), dataPitch, SurfaceFormat::UNKNOWN, nullptr,
                               dataFormat, pixels, pitch, SurfaceFormat::UNKNOWN, nullptr, w, h);
        data = converted.data();
        uploadFormat = format;
    }
    const Upload upload = requireUpload(uploadFormat);
    bindOnUnit0(texture);
    // The compressed path replaces the whole level with a w by h image and ignores x and y; its
    // size comes from getDataSize.
    if (upload.compressed)
        glCompressedTexImage2D(GL_TEXTURE_2D, level, upload.format, w, h, 0,
                               SurfaceFormat::getDataSize(uploadFormat, h, w), data);
    else
    {
        // An alignment of 1 means rows are not assumed to be padded to 4 bytes; three R8G8B8
        // pixels are 9 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Padded rows: tell OpenGL the distance between them.
        const int tight = SurfaceFormat::getDataSize(uploadFormat, 1, w);
        const int bytesPerPixel = uploadFormat.getBitsPerPixel() / 8;
        // For example, with 4 bytes per pixel and a 48-byte pitch, OpenGL is told that each row is
        // 12 pixels long. A pitch that is not a multiple of the pixel size is read as tight rows.
        const bool padded = dataPitch != tight && bytesPerPixel > 0 && dataPitch % bytesPerPixel == 0;
        if (padded)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, dataPitch / bytesPerPixel);
        glTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, upload.format, upload.type, data);
        // Reset so that later uploads elsewhere assume tight rows.
        if (padded)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glFlush();
    bindOnUnit0(0);
}

Rect GL_Texture::getRect() const
{
    return Rect(0, 0, width, height);
}

void GL_Texture::lock(int mode)
{
    if (mode != LOCK_READ)
        throw GraphicsException(lang::Format("Only LOCK_READ is supported when locking texture"));
    const Upload upload = requireUpload(format);
    // Room for the whole of level 0, zero-filled; no other level is read back.
    readBack.assign(static_cast<size_t>(SurfaceFormat::getDataSize(format, height, width)), 0);
    lockState = 1;
    bindOnUnit0(texture);
    // An alignment of 1 packs the rows tightly, so they match the pitch that getData reports.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (upload.compressed)
        glGetCompressedTexImage(GL_TEXTURE_2D, 0, readBack.data());
    else
        glGetTexImage(GL_TEXTURE_2D, 0, upload.format, upload.type, readBack.data());
    bindOnUnit0(0);
}

void GL_Texture::unlock()
{
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<uint8_t>().swap(readBack);
    lockState = 0;
}

int GL_Texture::getData(void** pixels, int* pitch)
{
    if (lockState != 1)
        throw GraphicsException(
            lang::Format("Texture must be locked with LOCK_READ before getData() can be called"));
    // The pitch is one tight row of level 0; it is both returned and written through `pitch` when
    // that is non-null.
    const int rowPitch = SurfaceFormat::getDataSize(format, 1, width);
    if (pixels != nullptr)
        *pixels = readBack.data();
    if (pitch != nullptr)
        *pitch = rowPitch;
    return rowPitch;
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
