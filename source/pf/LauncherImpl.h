#pragma once

#include "lang/Object.h"
#include "pf/Launcher.h"

#include <functional>
#include <string>

namespace pf
{

/// The platform side of the launcher. Texts go to an opener, by default the
/// spawning one, which runs the opener program ("xdg-open") with the text as
/// its one argument, never through a shell. Main thread only.
class Launcher::LauncherImpl : public lang::Object
{
public:
    /// Hands `text` over; true when the handler started.
    using Opener = std::function<bool(const std::string& text)>;

    LauncherImpl();
    ~LauncherImpl() override;

    /// False without calling the opener for an empty text, a text starting
    /// with '-' (the handler would read it as an option) or one holding a
    /// zero byte; otherwise the opener's result. Never throws.
    bool open(const std::string& text);

    /// Replaces the opener of every launcher; an empty one restores the
    /// spawning opener.
    static void setOpener(Opener opener);
    /// The program the default opener spawns, "xdg-open" at first.
    static void setProgram(const std::string& program);
    static std::string getProgram();
    /// The spawning opener: starts `program` (found through PATH) with
    /// `text` as its one argument and descriptors from 3 up closed, and
    /// returns once it has started; the child is reaped in the background,
    /// so the caller never waits for it. False when it cannot be started.
    static bool spawn(const std::string& program, const std::string& text);
};

} // namespace pf
