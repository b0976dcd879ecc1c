#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

/// Opens links and programs with the desktop's handler for them.
class Launcher : public lang::Object
{
public:
    class LauncherImpl;

    /// With a new implementation.
    Launcher();
    /// `impl` must not be null; it is retained.
    explicit Launcher(LauncherImpl* impl);
    ~Launcher() override;

    /// See LauncherImpl::open.
    bool open(const std::string& text);
    /// Forwards to LauncherImpl::open.
    bool openProgram(const std::string& target);
    /// False for every target: nothing here tells whether a program is
    /// installed.
    bool canOpenProgram(const std::string& target) const;
    LauncherImpl* getImpl() const { return impl.get(); }

private:
    lang::Ptr<LauncherImpl> impl;
};

} // namespace pf
