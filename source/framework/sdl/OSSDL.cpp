/*
 * Implements the OS interface for the SDL host by forwarding to Host, its window system and the
 * graphics context; several hooks are empty or return fixed values. resume and pause go through
 * forceActive, so the application is told even when the host's active flag already matches.
 */
#include "framework/sdl/OSSDL.h"

#include "framework/App.h"
#include "framework/sdl/Host.h"
#include "framework/sdl/WindowSystem.h"
#include "gfx/Context.h"

namespace framework
{

OSSDL::OSSDL(Host* host) : host(host) {}

OSSDL::~OSSDL() {}

void OSSDL::reservedHookA(int32_t, int32_t) {}

std::string OSSDL::getBasePath()
{
    return basePath;
}

void OSSDL::setResolution(int width, int height)
{
    // Only the window changes here; the context is resized by Host when the window reports
    // SIZE_CHANGED.
    host->getWindow()->setClientSize(width, height);
}

void OSSDL::setOrientation(int orientation)
{
    gfx::Context* context = host->getContext();
    if (!context)
        return;
    // Without a context nothing happens; otherwise the application gets orientationChanged before
    // resolutionChanged.
    context->setOrientation(orientation);
    if (App* app = App::getInstance())
    {
        app->orientationChanged();
        app->resolutionChanged();
    }
}

void OSSDL::setGameOff(bool) {}

bool OSSDL::shouldDisableAudio()
{
    return false;
}

void OSSDL::resume()
{
    host->forceActive(true);
}

void OSSDL::pause()
{
    host->forceActive(false);
}

void OSSDL::setFullScreenMode(bool on)
{
    host->toggleFullscreen(on);
}

bool OSSDL::isInFullScreenMode()
{
    return host->isFullscreen();
}

bool OSSDL::captureMouse(bool on)
{
    host->setMouseCaptured(on);
    // Always reports success; the capture itself is taken by the host's next frame.
    return true;
}

bool OSSDL::isMouseCaptured()
{
    return host->isMouseCaptured();
}

bool OSSDL::setMousePosition(int, int)
{
    // Always false, and the pointer is not moved.
    return false;
}

void OSSDL::setCursor(const std::string& name)
{
    host->setCursor(name);
}

} // namespace framework
