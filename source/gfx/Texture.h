#pragma once

#include "gfx/ContextObject.h"
#include "gfx/Rect.h"
#include "gfx/SurfaceFormat.h"

#include <string>

namespace gfx
{

/// A texture of a context's back end.
class Texture : public ContextObject
{
public:
    explicit Texture(Context* context) : ContextObject(context) {}
    ~Texture() override;

    /// Size of the base level as allocated, in pixels; texture coordinates 0
    /// to 1 span it.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual SurfaceFormat getFormat() const = 0;
    /// Uploads a width x height block at (x, y) of a level. `pitch` is the
    /// byte size of one row (of one row of blocks for block-compressed
    /// formats); pixels of another format than the texture's are converted.
    virtual void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                         const SurfaceFormat& format) = 0;
    /// (0, 0, width, height).
    virtual Rect getRect() const = 0;
    /// Only after lock(LOCK_READ), else GraphicsException "Texture must be
    /// locked with LOCK_READ before getData() can be called". Gives the
    /// pixels and the byte size of one row, which it also returns.
    virtual int getData(void** pixels, int* pitch) = 0;
    virtual const std::string& getName() const = 0;
    virtual void setName(const std::string& name) = 0;
};

} // namespace gfx
