/*
 * Turns SDL events into calls on the application singleton and runs each frame, keeping the window
 * state those rules need. handleEvent sends each event by type to the key, mouse, finger or window
 * handler. Key and mouse-button paths end in dispatchKeyState, so the application sees one keyDown
 * per press and one keyUp per release. The flags active, fullscreen, mouseCaptured, fatalError and
 * displayChangePending are shared: a display change that cannot be handled at once is left for
 * setActive(true), and a fatal error stops resizes and activation calls. stepFrame does nothing
 * until both an application and a context exist.
 */
#include "framework/sdl/Host.h"

#include "framework/App.h"
#include "framework/AppConfig.h"
#include "framework/KeyCode.h"
#include "framework/sdl/FrameTimer.h"
#include "framework/sdl/KeyMap.h"
#include "framework/sdl/WindowSystem.h"
#include "gfx/Context.h"
#include "gfx/PlatformId.h"
#include "lang/FloatToInt.h"
#include "framework/sdl/HostLog.h"
#include "lang/UTF.h"
#include "pf/TextInput.h"

#include <cstdio>

namespace framework
{

namespace
{

// True for the platform ids from PLATFORM_GLES1 through PLATFORM_GL inclusive. Mouse motion is
// turned to screen orientation only on these, while handleFinger turns finger positions whenever a
// context exists.
bool mapsOrientation(const gfx::Context* context)
{
    int platform = context->getPlatform();
    return platform >= gfx::PLATFORM_GLES1 && platform <= gfx::PLATFORM_GL;
}

// Any other button gives NONE, and handleMouseButton ignores it.
int mouseButtonKey(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return KeyCode::LBUTTON;
    case SDL_BUTTON_MIDDLE:
        return KeyCode::MBUTTON;
    case SDL_BUTTON_RIGHT:
        return KeyCode::RBUTTON;
    default:
        return KeyCode::NONE;
    }
}

} // namespace

Host::Host(WindowSystem* window)
    : window(window), raiseEventType(0), active(false), fullscreen(false), mouseCaptured(false),
      fatalError(false), displayChangePending(false), quitRequested(false), exitStatus(0)
{
}

Host::~Host() {}

void Host::setContext(gfx::Context* value)
{
    context = value;
}

void Host::handleEvent(const SDL_Event& event)
{
    // Tested before the switch because a registered type is a runtime value and cannot be a case
    // label; the 0 test keeps events from matching while no type is registered.
    if (raiseEventType != 0 && event.type == raiseEventType)
    {
        window->restore();
        window->raise();
        HOST_LOG("%s", "Another instance asked to raise the window");
        return;
    }
    App* app = App::getInstance();
    switch (event.type)
    {
    case SDL_QUIT:
        requestQuit(0);
        break;
    case SDL_KEYDOWN:
        handleKeyDown(event.key);
        break;
    case SDL_KEYUP:
        handleKeyUp(event.key);
        break;
    case SDL_MOUSEMOTION:
        handleMouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(event.button);
        break;
    // A FLIPPED event's y is negated to undo the flip, so y = 2 flipped reaches mouseWheel as -2.
    // Events with y = 0 make no call, and neither does any event without an application.
    case SDL_MOUSEWHEEL:
        // Whole notches; horizontal scrolling is no wheel turn.
        if (app && event.wheel.y != 0)
            app->mouseWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(event.tfinger);
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    case SDL_DISPLAYEVENT:
        // Display changes matter only in fullscreen. The window is refitted now when it is active
        // with a context and no fatal error; otherwise displayChangePending makes setActive(true)
        // refit later.
        if (fullscreen)
        {
            if (active && context && !fatalError)
                refitFullscreen();
            else
                displayChangePending = true;
        }
        break;
    default:
        break;
    }
}

void Host::handleKeyDown(const SDL_KeyboardEvent& key)
{
    App* app = App::getInstance();
    // Alt alone is handled first and is reported as KEY_ALT, never as text or through the
    // virtual-key table.
    if (isAltKey(key.keysym))
    {
        dispatchKeyState(true, app, KeyCode::KEY_ALT);
        return;
    }
    // Alt with another key is a system key: only Alt+Enter and Alt+F4 do
    // anything. Ctrl+Alt (AltGr) types, as on Windows.
    bool alt = (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & KMOD_CTRL) == 0;
    if (alt)
    {
        if (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER)
        {
            // Holding Alt+Enter sends repeats, and only the first press toggles, so the mode does
            // not flip back and forth.
            if (!key.repeat)
                toggleFullscreen(!fullscreen);
        }
        else if (key.keysym.sym == SDLK_F4)
            requestQuit(0);
        return;
    }
    // Repeats feed text input; the application sees one keyDown.
    pf::TextInput::handleCharacter(keyToChar(key.keysym));
    // Codes that map to NONE are not dispatched. A repeated press reaches dispatchKeyState with
    // down set but makes no call there, since the key is already down.
    int code = KeyCode::mapVirtualKey(sdlKeyToVirtualKey(key.keysym));
    if (code != KeyCode::NONE)
        dispatchKeyState(true, app, code);
}

void Host::handleKeyUp(const SDL_KeyboardEvent& key)
{
    // Always delivered, also while Alt is held, so that no key stays down.
    int code = isAltKey(key.keysym) ? int(KeyCode::KEY_ALT)
                                    : KeyCode::mapVirtualKey(sdlKeyToVirtualKey(key.keysym));
    if (code != KeyCode::NONE)
        dispatchKeyState(false, App::getInstance(), code);
}

// Compares with the stored state, so a second down, or an up for a key that is not down, makes no
// call. The state is written after the call, so inside keyDown isKeyDown still returns false.
void Host::dispatchKeyState(bool down, App* app, int key)
{
    if (!app)
        return;
    bool wasDown = app->isKeyDown(key);
    if (down && !wasDown)
        app->keyDown(key);
    else if (!down && wasDown)
        app->keyUp(key);
    app->setKeyState(key, down);
}

void Host::handleMouseMove(int x, int y)
{
    App* app = App::getInstance();
    if (!app)
        return;
    // While captured, positions are relative to the client centre, where stepFrame warps the
    // pointer each frame. In an 800x600 client, (410, 290) becomes (10, -10).
    if (mouseCaptured)
    {
        int width = 0;
        int height = 0;
        window->getClientSize(width, height);
        x -= width / 2;
        y -= height / 2;
    }
    if (context && mapsOrientation(context.get()))
        context->toScreenOrientation(x, y);
    app->cursorMoved(x, y);
}

void Host::handleMouseButton(const SDL_MouseButtonEvent& button)
{
    int key = mouseButtonKey(button.button);
    if (key != KeyCode::NONE)
        dispatchKeyState(button.type == SDL_MOUSEBUTTONDOWN, App::getInstance(), key);
}

void Host::handleFinger(const SDL_TouchFingerEvent& finger)
{
    App* app = App::getInstance();
    if (!app)
        return;
    int width = 0;
    int height = 0;
    window->getClientSize(width, height);
    // Finger coordinates are scaled by the client size, so 0.5 in an 800-wide client gives x =
    // 400.
    int x = lang::floatToInt(finger.x * static_cast<float>(width));
    int y = lang::floatToInt(finger.y * static_cast<float>(height));
    if (context)
        context->toScreenOrientation(x, y);
    // The finger id is narrowed to 32 bits for Touch.
    Touch touch(static_cast<int32_t>(finger.fingerId), x, y);
    // Any type other than DOWN or MOTION counts as UP; handleEvent routes only the three finger
    // types here.
    if (finger.type == SDL_FINGERDOWN)
        app->touchDown(touch);
    else if (finger.type == SDL_FINGERMOTION)
        app->touchMove(touch);
    else
        app->touchUp(touch);
}

void Host::handleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_SHOWN:
    // Without a window manager focus may never come: a shown window is active.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        setActive(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        setActive(false);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        handleResize();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        requestQuit(0);
        break;
    // Buttons held when the pointer leaves are released here; see the auto-capture hint in
    // HostMain.
    case SDL_WINDOWEVENT_LEAVE:
        releaseMouseButtons();
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        if (fullscreen)
        {
            if (active && context && !fatalError)
                refitFullscreen();
            else
                displayChangePending = true;
        }
        break;
    default:
        break;
    }
}

void Host::handleResize()
{
    // Skipped without a context or after a fatal error. A zero or negative drawable size is
    // skipped too, so the context never gets an empty size.
    if (!context || fatalError)
        return;
    int width = 0;
    int height = 0;
    window->getDrawableSize(width, height);
    if (width <= 0 || height <= 0)
        return;
    // The context takes the drawable size, which may differ from the client size. The application
    // then gets resolutionChanged and an update with zero time, and the title shows the drawable
    // size.
    context->resize(width, height);
    if (App* app = App::getInstance())
    {
        app->resolutionChanged();
        app->update(0.0f, context.get(), 1);
    }
    setWindowTitle(width, height);
}

void Host::releaseMouseButtons()
{
    App* app = App::getInstance();
    if (!app)
        return;
    // Each of the three buttons still down gets keyUp and a cleared state directly, since it is
    // already known to be down.
    for (int key : {KeyCode::LBUTTON, KeyCode::MBUTTON, KeyCode::RBUTTON})
    {
        if (app->isKeyDown(key))
        {
            app->keyUp(key);
            app->setKeyState(key, false);
        }
    }
}

void Host::setActive(bool state)
{
    // Calls with an unchanged state do nothing, so SHOWN followed by FOCUS_GAINED activates only
    // once.
    if (state == active)
        return;
    active = state;
    HOST_LOG("Window %s", state ? "active" : "inactive");
    // After a fatal error only the flag and the log change: no window, cursor or application calls
    // are made, and displayChangePending keeps its value.
    if (fatalError)
        return;
    // When focus goes, a fullscreen window is minimized and its grab released. When focus returns,
    // it is restored, refitted if a display change came meanwhile, and grabbed again.
    if (fullscreen)
    {
        if (state)
        {
            window->restore();
            if (displayChangePending)
                refitFullscreen();
            window->setGrab(true);
        }
        else
        {
            window->minimize();
            window->setGrab(false);
        }
    }
    if (state)
        applyCursor();
    if (App* app = App::getInstance())
    {
        app->activate(state);
        app->audioFocusChanged(state);
    }
    // Cleared on every real transition. When activating in fullscreen, any pending refit has
    // already been done above.
    displayChangePending = false;
}

// Unlike setActive, there is no early return for an unchanged state and no window, cursor or
// fatal-error handling, so the application is told every time.
void Host::forceActive(bool state)
{
    active = state;
    if (App* app = App::getInstance())
    {
        app->activate(state);
        app->audioFocusChanged(state);
    }
}

void Host::refitFullscreen()
{
    window->setFullscreen(true);
    window->setGrab(true);
}

void Host::toggleFullscreen(bool on)
{
    if (on == fullscreen)
        return;
    // The flag and the grab change only when the window system reports success; after a failed
    // switch both stay as they were.
    if (!window->setFullscreen(on))
        return;
    fullscreen = on;
    window->setGrab(on);
}

void Host::setWindowTitle(int width, int height)
{
    window->setTitle(makeWindowTitle(AppConfig::getInstance().name, width, height));
}

std::string Host::makeWindowTitle(const std::string& name, int width, int height)
{
    // 40 bytes hold the space, parentheses, 'x' and two ints of at most 11 characters each, 27
    // bytes with the terminator.
    char size[40];
    std::snprintf(size, sizeof size, " (%dx%d)", width, height);
    std::string title = name + size;
    std::u16string units = lang::utf8ToUtf16(title);
    // The limit counts UTF-16 units. A 250-character ASCII name plus " (800x600)" (10 units) is
    // 260 units long and is cut to 255.
    if (units.size() <= 255)
        return title;
    units.resize(255);
    // A high surrogate cut from its partner is dropped by the conversion.
    return lang::utf16ToUtf8(units);
}

void Host::setMouseCaptured(bool on)
{
    // Frames only hold a capture while the flag is set: let go here.
    if (mouseCaptured && !on)
        window->captureMouse(false);
    mouseCaptured = on;
    applyCursor();
}

void Host::setCursor(const std::string& name)
{
    // An empty name is stored without a window call and hides the pointer through applyCursor; the
    // window keeps its last cursor image.
    if (!name.empty())
        window->setCursor(name);
    cursor = name;
    applyCursor();
}

void Host::applyCursor()
{
    // The pointer shows only when the mouse is not captured and the name is neither empty nor
    // EMPTY.
    window->showCursor(!mouseCaptured && !cursor.empty() && cursor != "EMPTY");
}

void Host::requestQuit(int status)
{
    // The first status wins, and later requests keep it.
    if (quitRequested)
        return;
    quitRequested = true;
    exitStatus = status;
}

void Host::stepFrame(float dt)
{
    App* app = App::getInstance();
    if (!app || !context)
        return;
    // While captured, each frame takes the capture and recentres the pointer, which
    // handleMouseMove relies on. The capture is let go instead while the context is not ready or
    // an exit has been requested.
    if (mouseCaptured)
    {
        if (context->isReady() && !app->isExitRequested())
        {
            window->captureMouse(true);
            int width = 0;
            int height = 0;
            window->getClientSize(width, height);
            window->warpMouse(width / 2, height / 2);
        }
        else
            window->captureMouse(false);
    }
    // No frame runs until the context is ready, and the context time advances only on frames that
    // run.
    if (!context->isReady())
        return;
    // Clamped before use, so a 2-second stall advances the time by only 0.1.
    dt = FrameTimer::clampFrameTime(dt);
    context->setTime(context->getTime() + dt);
    app->update(dt, context.get(), 3);
    // Checked after the update, so an exit requested in this frame releases the mouse and ends the
    // loop before another frame.
    if (app->isExitRequested())
    {
        window->captureMouse(false);
        requestQuit(0);
    }
}

} // namespace framework
