#include "gfx/LoadImage.h"

#include "gfx/Context.h"
#include "io/AppDataInputStream.h"
#include "io/BundleInputStream.h"
#include "lang/Ptr.h"

namespace gfx
{

namespace
{

Image* createImageFrom(io::InputStream* opened, const std::string& path, Context* context)
{
    // Held by reference count: the stream closes when the last holder lets go.
    lang::Ptr<io::InputStream> stream(opened);
    return context->createImage(stream.get(), path);
}

} // namespace

Image* loadImage(const std::string& path, Context* context)
{
    return createImageFrom(new io::BundleInputStream(path), path, context);
}

Image* loadAppDataImage(const std::string& path, Context* context)
{
    return createImageFrom(new io::AppDataInputStream(path), path, context);
}

} // namespace gfx
