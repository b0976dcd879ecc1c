#include "gfx/Context.h"

#include "gfx/PlatformId.h"
#include "gfx/RenderBatcher.h"

namespace gfx
{

Context::Context() : batcher(new RenderBatcher(this)), shadowing(false) {}

Context::~Context()
{
    // The batch's image and shader are resources of this context: drop them
    // while the batcher is still reachable, so that their destructors find
    // an empty batch instead of drawing through a half-destroyed context.
    batcher->clear();
}

void Context::onContextLost() {}

void Context::onContextRestored() {}

void Context::saveRenderState(const std::string&) {}

void Context::restoreRenderState(const std::string&) {}

void Context::resetRenderState() {}

float Context::getAspectRatio() const
{
    const int height = getHeight();
    if (height == 0)
        return 0.0f;
    return static_cast<float>(getWidth()) / static_cast<float>(height);
}

const char* Context::getPlatformName() const
{
    return platformShortName(getPlatform());
}

void Context::toScreenOrientation(int& x, int& y) const
{
    const int width = getWidth();
    const int height = getHeight();
    const int wx = x;
    const int wy = y;
    switch (getOrientation())
    {
    case 1:
        x = wy;
        y = height - wx;
        break;
    case 2:
        x = width - wx;
        y = height - wy;
        break;
    case 3:
        x = width - wy;
        y = wx;
        break;
    default:
        break;
    }
}

} // namespace gfx
