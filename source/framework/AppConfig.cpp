/*
 * Builds the configuration defaults and the process-wide instance on first use.
 */
#include "framework/AppConfig.h"

namespace framework
{

AppConfig::AppConfig()
    : width(0), height(0), bits(16), fullscreen(true), showCursor(true), depthbuffer(false),
      stencilbuffer(false), captureMouse(false), iconResourceID(0), debugMemoryAllocs(false), orientation(0),
      framerate(60), singleton(false)
{
}

AppConfig& AppConfig::getInstance()
{
    static AppConfig instance;
    return instance;
}

// Copy-assigns a freshly built record, so strings and vectors are emptied as well.
void AppConfig::reset()
{
    *this = AppConfig();
}

} // namespace framework
