#pragma once

#include <SDL.h>

#include <string>

namespace framework
{

/// What the host needs of the window system: events in, window operations
/// out. The SDL implementation drives a real window; tests feed event
/// records and record the operations, without a display.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    /// The next queued event without waiting; false when there is none.
    virtual bool pollEvent(SDL_Event& event) = 0;
    /// Blocks until an event arrives; false on an error of the queue.
    virtual bool waitEvent(SDL_Event& event) = 0;

    /// The handle given to the renderer's createContext.
    virtual void* getHandle() = 0;
    virtual void getClientSize(int& width, int& height) = 0;
    /// Size of the drawing surface in pixels.
    virtual void getDrawableSize(int& width, int& height) = 0;
    virtual void setClientSize(int width, int height) = 0;
    virtual void setTitle(const std::string& title) = 0;
    /// Desktop fullscreen on or off; false when the system refuses.
    virtual bool setFullscreen(bool on) = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void raise() = 0;
    /// Confines the pointer to the window.
    virtual void setGrab(bool on) = 0;
    /// Keeps mouse events coming while the pointer is outside the window.
    virtual void captureMouse(bool on) = 0;
    /// Client coordinates.
    virtual void warpMouse(int x, int y) = 0;
    virtual void getMousePosition(int& x, int& y) = 0;
    /// Makes the named cursor current: "DEFAULT", "EMPTY" or an image file
    /// loaded on first use. Throws lang::Exception when it cannot be loaded.
    virtual void setCursor(const std::string& name) = 0;
    virtual void showCursor(bool visible) = 0;
};

} // namespace framework
