#include "framework/sdl/RendererLoader.h"

#include "framework/sdl/HostLog.h"
#include "framework/sdl/ProgramPath.h"
#include "gfx/Context.h"
#include "gfx/GraphicsException.h"
#include "lang/Exception.h"

#include <dlfcn.h>

namespace framework
{

namespace
{

using CreateContextFunction = gfx::Context* (*)(int width, int height, int orientation, void* window,
                                                void* deviceContext);

} // namespace

std::string RendererLoader::libraryName(int id)
{
    return std::string("gfx") + gfx::platformShortName(id) + "-md.so";
}

std::string RendererLoader::libraryPath(const std::string& dllPath, int id, const std::string& programFolder)
{
    // Linux does not look in the program's folder by itself, and the working
    // directory is the game folder: never search there.
    std::string path = dllPath.empty() ? programFolder : dllPath;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + libraryName(id);
}

gfx::Context* RendererLoader::loadRenderer(const std::string& dllPath, int id, const Target& target)
{
    std::string path = libraryPath(dllPath, id, getProgramFolder());
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* error = dlerror();
        HOST_LOG("%s", error ? error : "dlopen failed");
        throw gfx::GraphicsException(
            lang::Format("Renderer for platform {0} ({1}) not found!", gfx::platformShortName(id), path));
    }
    void* symbol = dlsym(library, "createContext");
    if (!symbol)
    {
        const char* error = dlerror();
        HOST_LOG("%s", error ? error : "dlsym failed");
        dlclose(library);
        throw gfx::GraphicsException(lang::Format("Renderer {0} was missing entrypoint \"createContext\"", path));
    }
    CreateContextFunction createContext = reinterpret_cast<CreateContextFunction>(symbol);
    // The library stays loaded from here on: code of it may still run in
    // objects it made, even when it gives no context.
    gfx::Context* context = createContext(target.width, target.height, target.orientation, target.window,
                                          target.window);
    if (!context)
        throw lang::Exception();
    // The driver's log names only its OpenGL version, not which of the
    // libraries draws.
    HOST_LOG("Renderer library %s (%s, %s)", path.c_str(), gfx::platformShortName(id),
             gfx::platformLongName(id));
    return context;
}

gfx::Context* RendererLoader::createRenderer(const std::vector<gfx::PlatformId>& ids, const std::string& dllPath,
                                             const Target& target)
{
    if (ids.empty())
        throw gfx::GraphicsException(lang::Format("No renderer defined!"));
    std::string failures;
    for (gfx::PlatformId id : ids)
    {
        try
        {
            return loadRenderer(dllPath, id, target);
        }
        catch (const lang::Throwable&)
        {
            failures += lang::Format("{0} renderer not supported!\n", gfx::platformLongName(id)).format();
        }
    }
    throw gfx::GraphicsException(lang::Format("{0}", failures));
}

} // namespace framework
