/*
 * Connects a text input to the scripts' table. Activation starts the input with this object as its
 * observer and publishes the starting text at once. Every later change is accepted and published
 * through textChanged, which overwrites DebugConsole.g_debugconsole_text.
 */
#include "DebugConsole.h"

#include "pf/TextInput.h"

DebugConsole::DebugConsole(const lua::LuaTable& gamelua) : textInput(new pf::TextInput), gamelua(gamelua) {}

DebugConsole::~DebugConsole()
{
    // Ends the input so the host stops calling back into this object.
    textInput->end();
}

void DebugConsole::activate(const std::string& text)
{
    textInput->begin(text, this);
    publishText(textInput->getText());
}

void DebugConsole::deactivate()
{
    textInput->end();
}

bool DebugConsole::isActive() const
{
    return textInput->isActive();
}

bool DebugConsole::shouldChangeText(const std::string&, unsigned)
{
    // Every edit is accepted.
    return true;
}

void DebugConsole::textChanged(const std::string& text)
{
    publishText(text);
}

void DebugConsole::publishText(const std::string& text)
{
    gamelua.getTable("DebugConsole").set("g_debugconsole_text", text);
}
