#pragma once

#include "lua/LuaObject.h"

namespace framework
{
class App;
}

namespace lua
{

/// The web-view bridge's object of one interpreter. It publishes nothing.
class WebViewLuaInterface : public LuaObject
{
public:
    /// `state` must not be null; `application` is kept, not owned.
    WebViewLuaInterface(LuaState* state, framework::App* application);
    ~WebViewLuaInterface() override;

    LuaState* getLuaState() const { return luaState; }
    framework::App* getApplication() const { return application; }

private:
    LuaState* luaState;
    framework::App* application;
};

} // namespace lua
