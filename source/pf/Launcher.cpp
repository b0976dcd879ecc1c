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

} // namespace pf
