#pragma once

namespace gfx
{
class Context;
}

namespace framework
{

class App;
class AppConfig;
class OSInterface;

/// Fills the configuration from the configuration script.
using ConfigurationReader = void (*)(AppConfig& config, OSInterface& os);
/// A new application, which registers itself as App::getInstance; the host
/// deletes it at shutdown.
using ApplicationFactory = App* (*)(OSInterface* os, gfx::Context* context);

/// The whole life of the program: working directory, configuration, single
/// instance, writable folder, window, renderer, application, frame loop and
/// shutdown. Errors are shown in the "Error!" box. Returns the exit status:
/// 0 after a quit, an exit request or for a second instance; 1 after an
/// error. The caller keeps a framework::DebugOutputLogger for the run.
int run(int argc, char** argv, ConfigurationReader readConfiguration, ApplicationFactory createApplication);

} // namespace framework
