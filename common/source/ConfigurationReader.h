#pragma once

namespace framework
{
class AppConfig;
class OSInterface;
} // namespace framework

/// Reads "config.lua", or the file the first command-line argument names (by
/// its file-name part: the host has made its folder the working directory),
/// as Lua into `config` and ConfigurationSettings. Keys of the wrong type are
/// skipped. Throws io::IOException when the file cannot be opened and
/// lua::LuaException when it does not run.
void readConfiguration(framework::AppConfig& config, framework::OSInterface& os);
