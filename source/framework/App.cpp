/*
 * Gives the host-driven application its default behaviour: most hooks are empty or return true.
 * The touch list follows down, move and up events by id. Key states are one byte per code, with
 * every index checked against KeyCode::COUNT. The constructor makes the instance current through a
 * function-local static pointer. The destructor clears that pointer only while it still names this
 * object, so a newer App stays current.
 */
#include "framework/App.h"

#include "framework/OSInterface.h"

#include <algorithm>
#include <cstring>

namespace framework
{

namespace
{

App*& currentApp()
{
    static App* app = nullptr;
    return app;
}

bool isKeyCode(int key)
{
    return key >= 0 && key < KeyCode::COUNT;
}

} // namespace

App::App(OSInterface* os) : os(os), exitRequested(false), exitCode(0)
{
    setPath("");
    // Every key starts up.
    std::memset(keyStates, 0, sizeof keyStates);
    currentApp() = this;
}

App::~App()
{
    if (currentApp() == this)
        currentApp() = nullptr;
}

void App::keyDown(int) {}
void App::keyUp(int) {}
void App::orientationChanged() {}
void App::resolutionChanged() {}
void App::cursorMoved(int, int) {}
void App::reservedHookA(int32_t, int32_t, int32_t, int32_t) {}
bool App::reservedHookB(int32_t)
{
    return true;
}
void App::mouseWheel(int) {}

void App::touchDown(const Touch& touch)
{
    touches.push_back(touch);
}

void App::touchMove(const Touch& touch)
{
    // Only the first match changes, since touchDown may have appended the same id more than once.
    auto found = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == touch.id; });
    if (found != touches.end())
        *found = touch;
}

void App::touchUp(const Touch& touch)
{
    // Erase-remove drops every touch with this id in one pass.
    touches.erase(std::remove_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == touch.id; }),
                  touches.end());
}

void App::clearTouches()
{
    touches.clear();
}

void App::activate(bool)
{
    // Cleared on activation and on deactivation alike, so a key released while inactive never
    // stays down.
    std::memset(keyStates, 0, sizeof keyStates);
    clearTouches();
}

void App::reservedHookC(int32_t) {}
bool App::audioFocusChanged(bool)
{
    return true;
}
bool App::isSafeToQuit()
{
    return true;
}
void App::reservedHookD() {}
void App::reservedHookE(int32_t) {}

App* App::getInstance()
{
    return currentApp();
}

void App::requestExit(int code)
{
    exitRequested = true;
    exitCode = code;
}

bool App::isKeyDown(int key) const
{
    // The range test comes first, so keyStates is never indexed outside its bounds: isKeyDown(91)
    // is false.
    return isKeyCode(key) && keyStates[key] != 0;
}

void App::setKeyState(int key, bool down)
{
    if (isKeyCode(key))
        keyStates[key] = down ? 1 : 0;
}

const char* App::getKeyName(int key)
{
    return KeyCode::getName(key);
}

void App::setPath(const std::string& relative)
{
    path = io::PathName(relative);
}

std::string App::getPath(const std::string& relative) const
{
    // Without an OSInterface the base is empty, and only the application's path and `relative` are
    // joined.
    std::string base = os ? os->getBasePath() : std::string();
    io::PathName bases(base.c_str(), path.getFullPath());
    return io::PathName(bases, io::PathName(relative)).toString();
}

} // namespace framework
