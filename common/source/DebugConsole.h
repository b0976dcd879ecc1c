#pragma once

#include "lang/Ptr.h"
#include "lua/LuaTable.h"
#include "pf/TextInputObserver.h"

#include <string>

namespace pf
{
class TextInput;
}

/// Mirrors the text typed into its own text input into the scripts' table
/// `DebugConsole`, field `g_debugconsole_text`. Destroying the console ends
/// its input, so the host never reaches it afterwards. Main thread only.
class DebugConsole final : public pf::TextInputObserver
{
public:
    /// `gamelua` is the scripts' environment that holds `DebugConsole`.
    explicit DebugConsole(const lua::LuaTable& gamelua);
    ~DebugConsole();

    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    /// Begins the input with `text` and publishes it. A missing table
    /// `DebugConsole` raises lua::LuaException.
    void activate(const std::string& text);
    /// Ends the input; publishes nothing.
    void deactivate();
    bool isActive() const;

    bool shouldChangeText(const std::string& newText, unsigned character) override;
    void textChanged(const std::string& text) override;

private:
    lang::Ptr<pf::TextInput> textInput;
    lua::LuaTable gamelua;

    void publishText(const std::string& text);
};
