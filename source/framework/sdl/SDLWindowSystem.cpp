/*
 * Wraps one SDL2 window and a cache of cursors by name for the host. createWindow must succeed
 * before the other window calls, which hand the stored window pointer straight to SDL. close and
 * the destructor free every cached cursor and then the window. setCursor looks a name up in the
 * cache and calls loadCursor only when the name is missing, so a cursor that loaded once is reused
 * until close.
 */
#include "framework/sdl/SDLWindowSystem.h"

#include "framework/sdl/HostLog.h"
#include "gfx/SurfaceFormat.h"
#include "gfx/gl/GLAttributes.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/Ptr.h"

#include <cerrno>
#include <vector>

namespace framework
{

SDLWindowSystem::SDLWindowSystem() : window(nullptr)
{
    // Seeding "EMPTY" means setCursor finds it in the cache and never tries to open a file of that
    // name.
    cursors["EMPTY"] = nullptr;
}

SDLWindowSystem::~SDLWindowSystem()
{
    close();
}

void SDLWindowSystem::close()
{
    for (auto& entry : cursors)
        if (entry.second)
            SDL_FreeCursor(entry.second);
    cursors.clear();
    // Seeded again so the object is in the same state as after construction.
    cursors["EMPTY"] = nullptr;
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

bool SDLWindowSystem::createWindow(int width, int height)
{
    // X11 fixes the visual when the window is made, so these come first;
    // the renderer library checks what it got.
    if (!gfx::gl::requestGLAttributes())
        HOST_LOG("OpenGL attributes refused: %s", SDL_GetError());
    // SDL_CreateWindow returns null on failure, and that null becomes the false result.
    window = SDL_CreateWindow("Loading...", 0, 0, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    return window != nullptr;
}

bool SDLWindowSystem::pollEvent(SDL_Event& event)
{
    return SDL_PollEvent(&event) != 0;
}

bool SDLWindowSystem::waitEvent(SDL_Event& event)
{
    return SDL_WaitEvent(&event) != 0;
}

void SDLWindowSystem::getClientSize(int& width, int& height)
{
    SDL_GetWindowSize(window, &width, &height);
}

void SDLWindowSystem::getDrawableSize(int& width, int& height)
{
    // The client size is in window coordinates, while the drawable size is in pixels and can be
    // larger on high-density displays.
    SDL_GL_GetDrawableSize(window, &width, &height);
}

void SDLWindowSystem::setClientSize(int width, int height)
{
    SDL_SetWindowSize(window, width, height);
}

void SDLWindowSystem::setTitle(const std::string& title)
{
    SDL_SetWindowTitle(window, title.c_str());
}

bool SDLWindowSystem::setFullscreen(bool on)
{
    // SDL keeps the windowed geometry and brings it back.
    return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void SDLWindowSystem::minimize()
{
    SDL_MinimizeWindow(window);
}

void SDLWindowSystem::restore()
{
    SDL_RestoreWindow(window);
}

void SDLWindowSystem::raise()
{
    // Best effort: X11 window managers may only flash the window.
    SDL_RaiseWindow(window);
}

void SDLWindowSystem::setGrab(bool on)
{
    SDL_SetWindowGrab(window, on ? SDL_TRUE : SDL_FALSE);
}

void SDLWindowSystem::captureMouse(bool on)
{
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void SDLWindowSystem::warpMouse(int x, int y)
{
    SDL_WarpMouseInWindow(window, x, y);
}

void SDLWindowSystem::getMousePosition(int& x, int& y)
{
    int windowX = 0;
    int windowY = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    // SDL reports the pointer in screen coordinates, and subtracting the window position gives
    // client coordinates. For example, a pointer at (500, 300) with the window at (100, 50) gives
    // (400, 250).
    x -= windowX;
    y -= windowY;
}

SDL_Cursor* SDLWindowSystem::loadCursor(const std::string& name)
{
    // "DEFAULT" is SDL's system arrow and is never read from a file.
    if (name == "DEFAULT")
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    int error = 0;
    try
    {
        lang::Ptr<io::InputStream> in(new io::FileInputStream(name));
        lang::Ptr<img::ImageReader> reader(new img::ImageReader(in.get(), io::getFileFormat(name)));
        int width = reader->getWidth();
        int height = reader->getHeight();
        // Four bytes per pixel in A8R8G8B8, so a 32x32 image needs 4096 bytes with a row pitch of
        // 128.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        reader->readSurface(pixels.data(), width * 4, width, height, gfx::SurfaceFormat::A8R8G8B8, nullptr,
                            gfx::SurfaceFormat::UNKNOWN);
        // The surface borrows the pixel buffer, so it is freed once the cursor exists and while
        // pixels is still in scope.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
        if (surface)
        {
            SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
            SDL_FreeSurface(surface);
            if (cursor)
                return cursor;
        }
        // An SDL refusal and a thrown read error both end in the same exception, which carries the
        // errno of that moment.
        error = errno;
    }
    catch (const lang::Throwable&)
    {
        error = errno;
    }
    throw lang::Exception(lang::Format("Setting cursor \"{0}\" failed! Code: {1}", name, error));
}

void SDLWindowSystem::setCursor(const std::string& name)
{
    auto found = cursors.find(name);
    SDL_Cursor* cursor = nullptr;
    if (found != cursors.end())
        cursor = found->second;
    else
    {
        cursor = loadCursor(name);
        // Only a successful load is cached. A throw from loadCursor leaves the map unchanged, so
        // the next call tries the file again.
        cursors[name] = cursor;
    }
    // A null entry, such as "EMPTY", leaves SDL's current cursor as it is.
    if (cursor)
        SDL_SetCursor(cursor);
}

void SDLWindowSystem::showCursor(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace framework
