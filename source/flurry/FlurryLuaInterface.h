#pragma once

#include "flurry/Flurry.h"
#include "lua/LuaObject.h"

#include <functional>
#include <string>

namespace flurry
{

/// The scripts' global table `Flurry`: startSession, endSession and logEvent.
class FlurryLuaInterface : public lua::LuaObject
{
public:
    /// Sees every event that the scripts log (tests).
    using EventHook = std::function<void(const std::string& name, const Flurry::Parameters& parameters)>;

    /// `analytics` is not owned and must outlive this object.
    FlurryLuaInterface(lua::LuaState* state, Flurry* analytics);
    ~FlurryLuaInterface() override;

    void setEventHook(const EventHook& hook) { eventHook = hook; }

    void startSession(std::string customer);
    void endSession();
    /// (name [, value | parameter table | key, value]); returns nothing.
    int logEvent(lua::LuaState* state);

private:
    Flurry* analytics;
    EventHook eventHook;

    /// The text of a string or number argument, without changing the stack.
    static std::string textOf(lua::LuaState* state, int index);
};

} // namespace flurry
