#include "pf/LauncherImpl.h"

#include "pf/linux/ProcessStarter.h"

namespace pf
{

bool Launcher::LauncherImpl::spawn(const std::string& program, const std::string& text)
{
    pid_t pid = ProcessStarter::start(program, {program, text}, true);
    if (pid < 0)
        return false;
    // The handler may run as long as the browser it starts.
    ProcessStarter::reapLater(pid);
    return true;
}

} // namespace pf
