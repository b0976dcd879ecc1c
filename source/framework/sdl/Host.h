#pragma once

#include "lang/Ptr.h"

#include <SDL.h>

#include <string>

namespace gfx
{
class Context;
}

namespace framework
{

class App;
class WindowSystem;

/// The host's state while the window exists, and the rules that turn window
/// events into calls of the application (App::getInstance), run a frame and
/// switch fullscreen and the mouse. Works on a WindowSystem, so the rules run
/// without a display. Main thread only.
class Host
{
public:
    /// `window` is not owned and must outlive the host.
    explicit Host(WindowSystem* window);
    ~Host();

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    WindowSystem* getWindow() const { return window; }
    gfx::Context* getContext() const { return context.get(); }
    void setContext(gfx::Context* value);

    /// The event type that asks the window to come to the front (from the
    /// single-instance listener); 0 when none is registered.
    void setRaiseEventType(Uint32 type) { raiseEventType = type; }

    /// One window-system event.
    void handleEvent(const SDL_Event& event);
    /// One frame of `dt` seconds (clamped to 0 to 0.1).
    void stepFrame(float dt);

    /// Calls keyDown or keyUp when the key's state changes, then stores the
    /// state; nothing without an application.
    static void dispatchKeyState(bool down, App* app, int key);
    /// Pointer motion in client coordinates.
    void handleMouseMove(int x, int y);
    /// Desktop fullscreen on or off.
    void toggleFullscreen(bool on);
    /// "name (widthxheight)" in the window's title.
    void setWindowTitle(int width, int height);
    /// The title text, cut to at most 255 UTF-16 units on a code-point boundary.
    static std::string makeWindowTitle(const std::string& name, int width, int height);

    /// Active: frames run; inactive: the loop waits for events.
    bool isActive() const { return active; }
    void setActive(bool state);
    /// The application's activation as OSInterface resume and pause give it.
    void forceActive(bool state);

    bool isFullscreen() const { return fullscreen; }
    void setFullscreenFlag(bool on) { fullscreen = on; }
    bool isMouseCaptured() const { return mouseCaptured; }
    void setMouseCaptured(bool on);
    /// "DEFAULT", "EMPTY" or a cursor image file; "" is no cursor.
    void setCursor(const std::string& name);
    /// Shows or hides the pointer as cursor and capture say.
    void applyCursor();

    /// After a fatal error: no more resizing and no activation calls.
    void setFatalError() { fatalError = true; }
    bool hasFatalError() const { return fatalError; }

    void requestQuit(int status);
    bool isQuitRequested() const { return quitRequested; }
    int getExitStatus() const { return exitStatus; }

private:
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleKeyUp(const SDL_KeyboardEvent& key);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleMouseButton(const SDL_MouseButtonEvent& button);
    void handleFinger(const SDL_TouchFingerEvent& finger);
    void handleResize();
    void releaseMouseButtons();
    void refitFullscreen();

    WindowSystem* window;
    lang::Ptr<gfx::Context> context;
    Uint32 raiseEventType;
    bool active;
    bool fullscreen;
    bool mouseCaptured;
    bool fatalError;
    bool displayChangePending;
    bool quitRequested;
    int exitStatus;
    std::string cursor;
};

} // namespace framework
