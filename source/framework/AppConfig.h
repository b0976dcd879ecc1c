#pragma once

#include "gfx/PlatformId.h"

#include <string>
#include <vector>

namespace framework
{

/// The window and application configuration. A new record holds the
/// defaults below; the host owns the one process-wide instance.
class AppConfig
{
public:
    AppConfig();

    /// The process-wide instance (made on first use, so no static initialiser
    /// of another file sees it unbuilt).
    static AppConfig& getInstance();
    /// Back to the values of a new record.
    void reset();

    /// Window title (UTF-8).
    std::string name;
    /// Client size in pixels.
    int width;
    int height;
    int bits;
    bool fullscreen;
    bool showCursor;
    bool depthbuffer;
    bool stencilbuffer;
    bool captureMouse;
    int iconResourceID;
    bool debugMemoryAllocs;
    /// 0 to 3: 0, 90, 180, 270 degrees.
    int orientation;
    std::vector<int> autoOrientations;
    /// Frames per second; 0 or less means no limit.
    int framerate;
    /// The two folder levels of the writable data folder.
    std::string publisher;
    std::string product;
    /// Folder of the renderer libraries; empty means the program's own folder.
    std::string dllPath;
    /// Back ends to try, in order.
    std::vector<gfx::PlatformId> renderer;
    /// Allow only one running instance.
    bool singleton;
};

} // namespace framework
