#pragma once

#include "gfx/PlatformId.h"

#include <string>
#include <vector>

namespace gfx
{
class Context;
}

namespace framework
{

/// Loads the renderer libraries ("gfx" + short name + "-md.so") and asks
/// them for a context through their one export, createContext.
class RendererLoader
{
public:
    /// What createContext gets: the client size, the orientation and the
    /// window handle (in both handle slots).
    struct Target
    {
        int width;
        int height;
        int orientation;
        void* window;
    };

    /// "gfxgl-md.so" for gl.
    static std::string libraryName(int id);
    /// `dllPath` joined with the library name ('/' added unless it ends in
    /// '/' or '\'); an empty `dllPath` means `programFolder`, and both empty
    /// the bare name.
    static std::string libraryPath(const std::string& dllPath, int id, const std::string& programFolder);

    /// The context of one library. Throws gfx::GraphicsException when the
    /// library cannot be loaded or lacks the export, lang::Exception when it
    /// returns no context. Libraries stay loaded once their export was called.
    /// Logs the path and names of the library whose context it returns.
    static gfx::Context* loadRenderer(const std::string& dllPath, int id, const Target& target);
    /// The first context that the libraries of `ids` give, in order; throws
    /// gfx::GraphicsException "No renderer defined!" for an empty list, or
    /// with one "{0} renderer not supported!" line per failed id.
    static gfx::Context* createRenderer(const std::vector<gfx::PlatformId>& ids, const std::string& dllPath,
                                        const Target& target);
};

} // namespace framework
