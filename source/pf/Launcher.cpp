#include "pf/Launcher.h"

#include "pf/LauncherImpl.h"

namespace pf
{

Launcher::Launcher() : impl(new LauncherImpl) {}

Launcher::Launcher(LauncherImpl* impl) : impl(impl) {}

Launcher::~Launcher() {}

bool Launcher::open(const std::string& text)
{
    return impl->open(text);
}

bool Launcher::openProgram(const std::string& target)
{
    return impl->open(target);
}

bool Launcher::canOpenProgram(const std::string&) const
{
    return false;
}

} // namespace pf
