/*
 * Publishes startSession, endSession and logEvent to scripts as the global table Flurry. logEvent
 * reads its arguments straight off the Lua stack and builds a string map with textOf. It passes
 * the event to the optional hook first, then to the analytics object when one was given. The
 * session methods accept their arguments and do nothing.
 */
#include "flurry/FlurryLuaInterface.h"

#include "lua/LuaStackGuard.h"

namespace flurry
{

FlurryLuaInterface::FlurryLuaInterface(lua::LuaState* state, Flurry* analytics)
    : lua::LuaObject(state), analytics(analytics)
{
    setMethod("startSession", this, &FlurryLuaInterface::startSession);
    setMethod("endSession", this, &FlurryLuaInterface::endSession);
    // Registered raw, so logEvent gets the whole stack and sorts out its argument shapes itself.
    setRawMethod("logEvent", this, &FlurryLuaInterface::logEvent);
    state->getGlobals().set("Flurry", *this);
}

FlurryLuaInterface::~FlurryLuaInterface() {}

void FlurryLuaInterface::startSession(std::string) {}

void FlurryLuaInterface::endSession() {}

std::string FlurryLuaInterface::textOf(lua::LuaState* state, int index)
{
    int type = state->getType(index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        state->checkType(index, LUA_TSTRING);
    // A number is converted on a copy, so the argument itself stays a number.
    lua_State* L = state->getLuaState();
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

int FlurryLuaInterface::logEvent(lua::LuaState* state)
{
    state->checkType(1, LUA_TSTRING);
    std::string name = textOf(state, 1);
    Flurry::Parameters parameters;
    int count = state->getTop();
    if (count == 2 && state->getType(2) == LUA_TSTRING)
    {
        // A lone string becomes a key with an empty value: logEvent("start", "menu") gives
        // {"menu": ""}.
        parameters[textOf(state, 2)] = "";
    }
    else if (count == 2 && state->isTable(2))
    {
        lua::LuaStackGuard guard(state);
        // Room for the nil seed and the key and value that next pushes.
        state->reserve(3);
        state->pushNil();
        while (state->next(2))
        {
            // Only true strings: converting a number key in place would
            // break the traversal.
            if (state->getType(-2) == LUA_TSTRING && state->getType(-1) == LUA_TSTRING)
                parameters[textOf(state, -2)] = textOf(state, -1);
            // Pops only the value; the key stays for next to continue the traversal.
            state->pop(1);
        }
    }
    else if (count == 3)
    {
        // With three arguments, the second and third form one pair, and either may be a number.
        std::string key = textOf(state, 2);
        parameters[key] = textOf(state, 3);
    }
    // Any other shape, such as one argument or a table followed by more arguments, arrives here
    // with an empty map.
    if (eventHook)
        eventHook(name, parameters);
    if (analytics != nullptr)
        analytics->logEvent(name, parameters);
    return 0;
}

} // namespace flurry
