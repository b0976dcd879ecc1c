#pragma once

#include "framework/sdl/WindowSystem.h"

#include <map>
#include <string>

namespace framework
{

/// The host's window on SDL2: one OpenGL-capable window and the cursors.
class SDLWindowSystem : public WindowSystem
{
public:
    SDLWindowSystem();
    /// Frees the cursors and destroys the window (before SDL_Quit).
    ~SDLWindowSystem() override;

    SDLWindowSystem(const SDLWindowSystem&) = delete;
    SDLWindowSystem& operator=(const SDLWindowSystem&) = delete;

    /// Sets the OpenGL attributes (the visual is fixed when the window is
    /// made) and opens a resizable window of that client size at (0, 0),
    /// titled "Loading...". False when the window system refuses.
    bool createWindow(int width, int height);
    /// Frees the cursors and destroys the window.
    void close();
    bool hasWindow() const { return window != nullptr; }

    bool pollEvent(SDL_Event& event) override;
    bool waitEvent(SDL_Event& event) override;
    void* getHandle() override { return window; }
    void getClientSize(int& width, int& height) override;
    void getDrawableSize(int& width, int& height) override;
    void setClientSize(int width, int height) override;
    void setTitle(const std::string& title) override;
    bool setFullscreen(bool on) override;
    void minimize() override;
    void restore() override;
    void raise() override;
    void setGrab(bool on) override;
    void captureMouse(bool on) override;
    void warpMouse(int x, int y) override;
    void getMousePosition(int& x, int& y) override;
    void setCursor(const std::string& name) override;
    void showCursor(bool visible) override;

private:
    SDL_Cursor* loadCursor(const std::string& name);

    SDL_Window* window;
    /// Cursors by name; "EMPTY" is null (no cursor). Kept until the end.
    std::map<std::string, SDL_Cursor*> cursors;
};

} // namespace framework
