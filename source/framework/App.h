#pragma once

#include "framework/KeyCode.h"
#include "framework/Touch.h"
#include "io/PathName.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx
{
class Context;
}

namespace framework
{

class OSInterface;

/// The application the host drives: one instance at a time, which the
/// process-wide pointer names from construction to destruction. The host
/// writes the key states and calls the virtual operations; main thread only.
class App
{
public:
    /// `os` is not owned and must outlive the application.
    explicit App(OSInterface* os);
    virtual ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// One frame of `dt` seconds; `flags` is 3 from the frame loop and 1
    /// (with dt 0) after a resize.
    virtual void update(float dt, gfx::Context* context, int flags) = 0;
    virtual void keyDown(int key);
    virtual void keyUp(int key);
    virtual void orientationChanged();
    virtual void resolutionChanged();
    virtual void cursorMoved(int x, int y);
    virtual void reservedHookA(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual bool reservedHookB(int32_t a);
    virtual void mouseWheel(int notches);
    /// Appends the touch, also when its id is already down.
    virtual void touchDown(const Touch& touch);
    /// Overwrites the first touch of the same id; nothing when there is none.
    virtual void touchMove(const Touch& touch);
    /// Removes every touch of the same id.
    virtual void touchUp(const Touch& touch);
    virtual void clearTouches();
    /// Clears every key state (without keyUp calls) and the touches, whatever
    /// `active` is.
    virtual void activate(bool active);
    virtual void reservedHookC(int32_t a);
    virtual bool audioFocusChanged(bool hasFocus);
    virtual bool isSafeToQuit();
    virtual void reservedHookD();
    virtual void reservedHookE(int32_t a);

    /// The current application, or null.
    static App* getInstance();

    OSInterface* getOSInterface() const { return os; }

    /// The host ends the loop after the current frame, with status 0.
    void requestExit(int code);
    bool isExitRequested() const { return exitRequested; }
    int getExitCode() const { return exitCode; }

    /// False outside 0 to 90.
    bool isKeyDown(int key) const;
    /// Written by the host only; ignored outside 0 to 90.
    void setKeyState(int key, bool down);

    const std::vector<Touch>& getTouches() const { return touches; }

    /// "" outside 0 to 90.
    static const char* getKeyName(int key);

    void setPath(const std::string& path);
    /// The OS base path, the application's base path and `relative` joined
    /// as path names.
    std::string getPath(const std::string& relative) const;

private:
    OSInterface* os;
    io::PathName path;
    unsigned char keyStates[KeyCode::COUNT];
    bool exitRequested;
    int exitCode;
    std::vector<Touch> touches;
};

} // namespace framework
