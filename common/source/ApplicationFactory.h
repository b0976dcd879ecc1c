#pragma once

namespace framework
{
class App;
class OSInterface;
} // namespace framework

namespace gfx
{
class Context;
}

/// The game application, built on the host's interface and the
/// renderer context (which the host keeps alive). The host deletes it.
framework::App* createApplication(framework::OSInterface* os, gfx::Context* context);
