/*
 * Provides test doubles for driving the SDL host without a real window or application.
 * FakeWindowSystem hands out SDL events that a test pushes into its queue and records each window
 * operation as text in its calls vector. RecordingApp records each callback it receives in the
 * same way. A test fills the queue with the keyEvent, windowEvent and buttonEvent helpers, runs
 * the code under test, then compares both calls vectors with expected strings. Sizes, fullscreen
 * refusal and cursor visibility are public fields that the test sets or reads directly.
 */
#pragma once

#include "framework/App.h"
#include "framework/sdl/WindowSystem.h"

#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

namespace hosttest
{

/// A window system without a window: events come from a queue the test
/// fills, operations are recorded as text.
class FakeWindowSystem : public framework::WindowSystem
{
public:
    // First in, first out: pollEvent takes from the front, so events arrive in the order the test
    // pushed them.
    std::deque<SDL_Event> events;
    // Text of each recorded operation in call order, such as "setClientSize(640,480)". The getters
    // and showCursor add nothing here.
    std::vector<std::string> calls;
    int clientWidth = 320;
    int clientHeight = 240;
    int drawableWidth = 320;
    int drawableHeight = 240;
    // When true, setFullscreen still records the call but returns false.
    bool fullscreenRefused = false;
    // showCursor writes here instead of into calls, so tests read cursor visibility from this
    // field.
    bool cursorVisible = true;

    // Returns false once the queue is empty, which ends a polling loop.
    bool pollEvent(SDL_Event& event) override
    {
        if (events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    // Never blocks. With an empty queue it returns false at once instead of waiting.
    bool waitEvent(SDL_Event& event) override { return pollEvent(event); }
    // The fake itself serves as the native handle, so the handle is never null.
    void* getHandle() override { return this; }
    void getClientSize(int& width, int& height) override
    {
        width = clientWidth;
        height = clientHeight;
    }
    void getDrawableSize(int& width, int& height) override
    {
        width = drawableWidth;
        height = drawableHeight;
    }
    void setClientSize(int width, int height) override
    {
        calls.push_back("setClientSize(" + std::to_string(width) + "," + std::to_string(height) + ")");
    }
    void setTitle(const std::string& title) override { calls.push_back("setTitle(" + title + ")"); }
    bool setFullscreen(bool on) override
    {
        calls.push_back(std::string("setFullscreen(") + (on ? "on" : "off") + ")");
        return !fullscreenRefused;
    }
    void minimize() override { calls.push_back("minimize"); }
    void restore() override { calls.push_back("restore"); }
    void raise() override { calls.push_back("raise"); }
    void setGrab(bool on) override { calls.push_back(std::string("setGrab(") + (on ? "on" : "off") + ")"); }
    void captureMouse(bool on) override
    {
        calls.push_back(std::string("captureMouse(") + (on ? "on" : "off") + ")");
    }
    void warpMouse(int x, int y) override
    {
        calls.push_back("warpMouse(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void getMousePosition(int& x, int& y) override
    {
        // The mouse is always reported at the origin, whatever warpMouse was given.
        x = 0;
        y = 0;
    }
    void setCursor(const std::string& name) override { calls.push_back("setCursor(" + name + ")"); }
    void showCursor(bool visible) override { cursorVisible = visible; }
};

/// An application that writes down every call it gets.
class RecordingApp : public framework::App
{
public:
    // The interface is handed to App unchanged and defaults to null.
    explicit RecordingApp(framework::OSInterface* os = nullptr) : App(os) {}

    std::vector<std::string> calls;
    // The dt of each update, in order, so tests can check frame timing separately from the call
    // text.
    std::vector<float> frameTimes;
    // When set, each update records itself and then asks the application to exit with code 3.
    bool exitOnUpdate = false;

    void update(float dt, gfx::Context*, int flags) override
    {
        frameTimes.push_back(dt);
        calls.push_back("update(" + std::to_string(flags) + ")");
        if (exitOnUpdate)
            requestExit(3);
    }
    // The key is recorded through getKeyName, so the expected text follows App's key naming.
    void keyDown(int key) override { calls.push_back(std::string("keyDown(") + getKeyName(key) + ")"); }
    void keyUp(int key) override { calls.push_back(std::string("keyUp(") + getKeyName(key) + ")"); }
    void resolutionChanged() override { calls.push_back("resolutionChanged"); }
    void orientationChanged() override { calls.push_back("orientationChanged"); }
    void cursorMoved(int x, int y) override
    {
        calls.push_back("cursorMoved(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void mouseWheel(int notches) override { calls.push_back("mouseWheel(" + std::to_string(notches) + ")"); }
    void touchDown(const framework::Touch& t) override
    {
        calls.push_back("touchDown(" + touchText(t) + ")");
        // Forwards to the base class after recording, so App's own touch handling still runs.
        App::touchDown(t);
    }
    void touchMove(const framework::Touch& t) override
    {
        calls.push_back("touchMove(" + touchText(t) + ")");
        App::touchMove(t);
    }
    void touchUp(const framework::Touch& t) override
    {
        calls.push_back("touchUp(" + touchText(t) + ")");
        App::touchUp(t);
    }
    void activate(bool active) override
    {
        calls.push_back(std::string("activate(") + (active ? "true" : "false") + ")");
        // Forwarded as well, so App's activation handling still takes effect.
        App::activate(active);
    }
    bool audioFocusChanged(bool focus) override
    {
        calls.push_back(std::string("audioFocusChanged(") + (focus ? "true" : "false") + ")");
        // Always reports the focus change as handled.
        return true;
    }

    static std::string touchText(const framework::Touch& t)
    {
        // Formats a touch as "id,x,y".
        return std::to_string(t.id) + "," + std::to_string(t.x) + "," + std::to_string(t.y);
    }
};

// SDL_zero clears every other field, such as window id and timestamp, so only the given fields are
// set. The defaults mean no modifiers and not a repeat.
inline SDL_Event keyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
                          bool repeat = false)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// kind is an SDL_WINDOWEVENT_* sub-type; for a resize, data1 and data2 carry the new width and
// height.
inline SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// button is an SDL_BUTTON_* number. The pointer position stays zero.
inline SDL_Event buttonEvent(bool down, Uint8 button)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

} // namespace hosttest
