#pragma once

// A hidden SDL window with the renderers' pixel format, and the OpenGL 2.0
// renderer library loaded as the host loads it, for the tests that need a
// display (Xvfb with Mesa's software renderer in the test run).

#include "gfx/Context.h"
#include "gfx/gl/GLAttributes.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace gltest
{

using CreateContextFunction = gfx::Context* (*)(int width, int height, int orientation, void* window,
                                                void* deviceContext);

/// createContext of the built library, loaded once (RTLD_NOW | RTLD_LOCAL,
/// as the host does) and never unloaded; null with `error` set when the
/// library or its export cannot be found.
inline CreateContextFunction loadCreateContext(std::string& error)
{
    static void* library = dlopen(GFXGL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* reason = dlerror();
        error = std::string("dlopen " GFXGL_LIBRARY ": ") + (reason ? reason : "");
        return nullptr;
    }
    void* symbol = dlsym(library, "createContext");
    if (symbol == nullptr)
    {
        error = "no createContext in " GFXGL_LIBRARY;
        return nullptr;
    }
    return reinterpret_cast<CreateContextFunction>(symbol);
}

/// Closes the display at exit. Mesa's software rasterizer keeps a pool of
/// worker threads per display until the display closes; closed here, the
/// leak checker at exit has only the threads of the test itself to stop and
/// scan. The libraries loaded by then are kept mapped: the driver's static
/// data stays scanned as before, and destructors that run later still find
/// their code.
inline void stopVideoAtExit()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

/// Starts SDL's X11 video once per process and keeps it until exit: quitting
/// it unloads the OpenGL driver, and starting it again soon after may fail.
/// Returns the reason when there is no display, else "".
inline const std::string& startVideo()
{
    static const std::string error = []
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("no display: ") + SDL_GetError();
        // Runs before the leak checker, whose handler was registered first.
        std::atexit(stopVideoAtExit);
        return std::string();
    }();
    return error;
}

/// One hidden window made with the attributes of gfx/gl/GLAttributes.h;
/// `error` tells why when there is none.
class TestWindow
{
public:
    /// `singleBuffered` asks for a pixel format without a back buffer.
    TestWindow(int width, int height, bool singleBuffered = false) : window(nullptr)
    {
        error = startVideo();
        if (!error.empty())
            return;
        if (!gfx::gl::requestGLAttributes() ||
            (singleBuffered && SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0) != 0))
        {
            error = std::string("GL attributes refused: ") + SDL_GetError();
            return;
        }
        window = SDL_CreateWindow("gl test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr)
            error = std::string("no window: ") + SDL_GetError();
    }
    ~TestWindow()
    {
        if (window)
            SDL_DestroyWindow(window);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    SDL_Window* get() const { return window; }

    std::string error;

private:
    SDL_Window* window;
};

/// In CI (CI=true) a missing display fails the test; elsewhere it skips it.
inline bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

/// A window of WIDTH x HEIGHT and the library's createContext, or a skipped
/// (failed in CI) test. Contexts made through `create` must be released
/// before the fixture goes, which holding them in members after `window`
/// or in locals does.
class GLFixture : public ::testing::Test
{
public:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 48;

protected:
    GLFixture() : window(WIDTH, HEIGHT), createContext(nullptr) {}

    void SetUp() override
    {
        if (!window.error.empty())
        {
            if (inCI())
                FAIL() << window.error;
            GTEST_SKIP() << window.error;
        }
        std::string error;
        createContext = loadCreateContext(error);
        ASSERT_NE(nullptr, createContext) << error;
    }

    /// A new context on the fixture's window, held from here on.
    lang::Ptr<gfx::Context> create(int orientation = 0)
    {
        return lang::Ptr<gfx::Context>(createContext(WIDTH, HEIGHT, orientation, window.get(), window.get()));
    }

    TestWindow window;
    CreateContextFunction createContext;
};

} // namespace gltest
