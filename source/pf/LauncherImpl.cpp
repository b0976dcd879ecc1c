#include "pf/LauncherImpl.h"

#include <exception>
#include <utility>

namespace pf
{

namespace
{

std::string& program()
{
    static std::string name = "xdg-open";
    return name;
}

Launcher::LauncherImpl::Opener& opener()
{
    static Launcher::LauncherImpl::Opener current;
    return current;
}

} // namespace

Launcher::LauncherImpl::LauncherImpl() {}

Launcher::LauncherImpl::~LauncherImpl() {}

bool Launcher::LauncherImpl::open(const std::string& text)
{
    // The handler would read a leading '-' as an option, and a zero byte
    // would cut the argument short.
    if (text.empty() || text[0] == '-' || text.find('\0') != std::string::npos)
        return false;
    try
    {
        const Opener& current = opener();
        return current ? current(text) : spawn(program(), text);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void Launcher::LauncherImpl::setOpener(Opener replacement)
{
    opener() = std::move(replacement);
}

void Launcher::LauncherImpl::setProgram(const std::string& name)
{
    program() = name;
}

std::string Launcher::LauncherImpl::getProgram()
{
    return program();
}

} // namespace pf
