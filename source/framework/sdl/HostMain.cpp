/*
 * Runs the program from start to shutdown on the SDL host. run installs the message-box exception
 * presenter and calls HostRun::start. start sets up the folder, configuration, single instance,
 * SDL, writable folder, window, renderer and application in that order, then enters runLoop. Any
 * exception goes to fail, which leaves fullscreen and releases the grab before showing the
 * message. shutdownHost tears down once, after success or failure. The loop polls and steps frames
 * while the host is active and blocks on events while it is inactive.
 */
#include "framework/sdl/HostMain.h"

#include "framework/App.h"
#include "framework/AppConfig.h"
#include "framework/posix/GameFolderHold.h"
#include "framework/sdl/FrameTimer.h"
#include "framework/sdl/Host.h"
#include "framework/sdl/HostLog.h"
#include "framework/sdl/MessageBox.h"
#include "framework/sdl/OSSDL.h"
#include "framework/sdl/ProgramPath.h"
#include "framework/sdl/RendererLoader.h"
#include "framework/sdl/SDLWindowSystem.h"
#include "framework/sdl/SingleInstance.h"
#include "framework/sdl/WritableFolder.h"
#include "gfx/Context.h"
#include "io/DataFolders.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "pf/Updater.h"
#include "util/SHA1.h"

#include <SDL.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace framework
{

namespace
{

/// The program's state from start to shutdown, torn down once and in order.
class HostRun
{
public:
    // host is built on windows and os on host, which the member order makes valid. Members are
    // destroyed in reverse order, so folder goes last.
    HostRun() : host(&windows), os(&host), app(nullptr), sdlStarted(false), shutDown(false) {}
    // Guarded by shutDown, so this call does nothing after run's explicit call.
    ~HostRun() { shutdownHost(); }

    int start(int argc, char** argv, ConfigurationReader readConfiguration,
              ApplicationFactory createApplication);
    void fail(const char* message);
    void shutdownHost();

private:
    void runLoop();

    /// Destroyed last: the game works in its folder until the end.
    std::unique_ptr<GameFolderHold> folder;
    SDLWindowSystem windows;
    Host host;
    OSSDL os;
    App* app;
    std::unique_ptr<SingleInstance> instance;
    bool sdlStarted;
    bool shutDown;
};

/// The working directory becomes the folder of the first argument, held
/// while the program runs: a write of the game folder beside it leaves it.
std::unique_ptr<GameFolderHold> holdArgumentFolder(const char* argument)
{
    // A reason for not holding the folder is only logged; the run continues without the hold.
    std::unique_ptr<GameFolderHold> hold(new GameFolderHold(argumentFolder(argument)));
    if (!hold->notHeldBecause().empty())
        HOST_LOG("The game folder is not held against writes beside it: %s", hold->notHeldBecause().c_str());
    std::error_code error;
    // The error_code overload does not throw; on failure an empty path is logged.
    std::string current = std::filesystem::current_path(error).string();
    HOST_LOG("Current working directory is %s", current.c_str());
    return hold;
}

int HostRun::start(int argc, char** argv, ConfigurationReader readConfiguration,
                   ApplicationFactory createApplication)
{
    // With no arguments, an empty string is passed to argumentFolder.
    folder = holdArgumentFolder(argc > 1 ? argv[1] : "");
    os.setArguments(std::vector<std::string>(argv, argv + argc));
    // Resolved once: after an update has replaced the program file the link
    // names a deleted file.
    pf::Updater::setFolder(getProgramFolder());

    AppConfig& config = AppConfig::getInstance();
    // Defaults set before the configuration reader runs, which may override any of them.
    config.width = 800;
    config.height = 600;
    config.framerate = 0;
    config.fullscreen = false;
    config.showCursor = true;
    readConfiguration(config, os);
    // SDL would take these as a default size or fail obscurely.
    if (config.width <= 0 || config.height <= 0)
        throw lang::Exception(lang::Format("Invalid window size {0}x{1}", std::to_string(config.width),
                                                  std::to_string(config.height)));

    // The key is the SHA-1 of the program path, so copies at different paths do not block each
    // other. A second instance asks the first to raise its window and returns 0 before SDL starts.
    if (config.singleton)
    {
        instance.reset(new SingleInstance(util::sha1(getProgramPath())));
        if (!instance->acquire())
        {
            instance->requestRaise();
            return 0;
        }
    }

    // Hints are set before SDL_Init so that it sees them. Focus loss does not minimize here
    // because setActive minimizes fullscreen windows itself.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Otherwise SDL holds LEAVE back while a button is down, and the button
    // would stay down.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // On failure the box is shown and 1 returned; sdlStarted stays false, so shutdown does not
    // call SDL_Quit.
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        HOST_LOG("SDL_Init failed: %s", SDL_GetError());
        static const char* const ok[] = {"OK"};
        showMessageBox("Error", "Failed to create main window", ok, 1);
        return 1;
    }
    sdlStarted = true;
    if (instance)
    {
        // SDL_RegisterEvents returns (Uint32)-1 when no types remain. Then no listener starts and
        // raise requests go unanswered.
        Uint32 raiseType = SDL_RegisterEvents(1);
        if (raiseType != static_cast<Uint32>(-1))
        {
            host.setRaiseEventType(raiseType);
            // The callback only pushes an event, so the raise itself happens in handleEvent inside
            // the loop.
            instance->listen([raiseType] {
                SDL_Event event;
                SDL_zero(event);
                event.type = raiseType;
                SDL_PushEvent(&event);
            });
        }
    }

    io::setAppDataPath(chooseWritableFolder(config.publisher, config.product));

    host.setFullscreenFlag(config.fullscreen);
    if (!windows.createWindow(config.width, config.height))
    {
        HOST_LOG("SDL_CreateWindow failed: %s", SDL_GetError());
        static const char* const ok[] = {"OK"};
        showMessageBox("Error", "Failed to create main window", ok, 1);
        return 1;
    }
    // If the switch fails, the window stays windowed and the flag is cleared to match.
    if (config.fullscreen && !windows.setFullscreen(true))
        host.setFullscreenFlag(false);
    host.setMouseCaptured(config.captureMouse);
    host.setCursor(config.showCursor ? "DEFAULT" : "");

    RendererLoader::Target target;
    windows.getClientSize(target.width, target.height);
    target.orientation = config.orientation;
    target.window = windows.getHandle();
    host.setContext(RendererLoader::createRenderer(config.renderer, config.dllPath, target));

    app = createApplication(&os, host.getContext());
    host.setWindowTitle(config.width, config.height);
    // An uncaptured pointer's starting position is sent, turned as handleMouseMove does on the GL
    // platforms; a captured pointer is recentred by stepFrame.
    if (!host.isMouseCaptured())
    {
        int x = 0;
        int y = 0;
        windows.getMousePosition(x, y);
        gfx::Context* context = host.getContext();
        if (context->getPlatform() >= gfx::PLATFORM_GLES1 && context->getPlatform() <= gfx::PLATFORM_GL)
            context->toScreenOrientation(x, y);
        app->cursorMoved(x, y);
    }
    if (SDL_GetNumTouchDevices() > 0)
        HOST_LOG("%s", "Multitouch is supported");
    // Characters come from the key events, as the key's own character.
    SDL_StopTextInput();
    // No event has been handled yet, so the host is inactive unless the application called resume
    // while it was created.
    app->activate(host.isActive());
    app->audioFocusChanged(host.isActive());

    runLoop();
    return host.getExitStatus();
}

void HostRun::runLoop()
{
    FrameTimer timer;
    int64_t last = timer.now();
    SDL_Event event;
    // Ends only through requestQuit; exceptions leave through start to run's handlers.
    while (!host.isQuitRequested())
    {
        // While inactive, waitEvent blocks, so no frames run until an event arrives; a failed wait
        // throws.
        if (host.isActive())
        {
            // Each handled event restarts the loop, so a frame steps only once the queue is empty.
            if (windows.pollEvent(event))
            {
                host.handleEvent(event);
                continue;
            }
            int64_t now = timer.now();
            // The tick difference is scaled by 0.000001, so a difference of 16667 gives dt =
            // 0.016667.
            float dt = static_cast<float>(now - last) * 0.000001f;
            last = now;
            host.stepFrame(dt);
            timer.waitForFrameEnd(now, AppConfig::getInstance().framerate);
        }
        else if (windows.waitEvent(event))
            host.handleEvent(event);
        else
            throw lang::Exception(lang::Format("Waiting for events failed: {0}", SDL_GetError()));
    }
}

void HostRun::fail(const char* message)
{
    // Marks the host so that later host calls skip resizing, refits and activation.
    host.setFatalError();
    if (windows.hasWindow())
    {
        if (host.isFullscreen())
        {
            windows.setFullscreen(false);
            windows.setClientSize(4, 4);
        }
        // Releasing the grab lets the pointer leave the window while the box is open.
        windows.setGrab(false);
    }
    static const char* const ok[] = {"OK"};
    showMessageBox("Error!", message, ok, 1);
}

void HostRun::shutdownHost()
{
    if (shutDown)
        return;
    shutDown = true;
    if (windows.hasWindow())
        windows.setGrab(false);
    AppConfig::getInstance().reset();
    // The application saves its data here, while the context still exists.
    delete app;
    app = nullptr;
    // The context is released after the application and before the window it was created for is
    // closed.
    host.setContext(nullptr);
    windows.close();
    if (instance)
        instance->stop();
    if (sdlStarted)
        SDL_Quit();
    sdlStarted = false;
}

} // namespace

int run(int argc, char** argv, ConfigurationReader readConfiguration, ApplicationFactory createApplication)
{
    // The previous presenter is restored only after program is destroyed, so exceptions are
    // presented in boxes through the whole teardown.
    lang::ExceptionPresenter previous = lang::setExceptionPresenter(&presentInMessageBox);
    int status = 0;
    {
        HostRun program;
        try
        {
            // Returns 0 for a second instance, 1 when SDL or the window fails, and otherwise the
            // loop's exit status.
            status = program.start(argc, argv, readConfiguration, createApplication);
        }
        catch (const lang::Throwable& e)
        {
            program.fail(e.what());
            status = 1;
        }
        catch (const std::exception& e)
        {
            program.fail(e.what());
            status = 1;
        }
        catch (...)
        {
            program.fail("Unknown exception happened");
            status = 1;
        }
        // Teardown runs inside the scope while the presenter is installed; the destructor's later
        // call does nothing.
        program.shutdownHost();
    }
    lang::setExceptionPresenter(previous);
    return status;
}

} // namespace framework
