/*
 * Relays web-view events into Lua. Page-load and link-click events read the view's registry
 * reference, where a negative value means none. They push the function, then the view as light
 * userdata and the event data, and call it inside a stack guard. Calls from the page are parsed,
 * resolved along the configured dotted path from the globals, and sent to a function stored in
 * that table. Every exception is caught and logged.
 */
#include "lua/WebViewLuaListener.h"

#include "lang/FloatToInt.h"
#include "lang/Log.h"
#include "lang/String.h"
#include "lua/JavaScriptCall.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "pf/WebView.h"

#include <cstdlib>
#include <exception>

namespace lua
{

namespace
{

const char* const CHANNEL = "WebView Lua";
const size_t MAX_URL_LENGTH = 150;

// Pushes the function that the registry reference `ref` holds.
void pushCallback(LuaState* state, int ref)
{
    // Reserves one slot for the function; rawgeti skips metamethods, so the registry's own entry
    // is pushed.
    state->reserve(1);
    lua_rawgeti(state->getLuaState(), LUA_REGISTRYINDEX, ref);
}

// Logs the exception being handled: errors of the callbacks never leave the
// handlers.
void logFailure()
{
    try
    {
        // Rethrows the exception now being handled, so this may only be called inside a catch
        // block; anywhere else std::terminate ends the program.
        throw;
    }
    catch (const std::exception& e)
    {
        LANG_LOG(lang::log::ERROR, CHANNEL, "Error: %s", e.what());
    }
    catch (...)
    {
        LANG_LOG(lang::log::ERROR, CHANNEL, "Error: %s", "unknown exception");
    }
}

} // namespace

WebViewLuaListener::WebViewLuaListener(pf::WebView* view, LuaState* state) : webView(view), state(state)
{
    this->view = view;
}

void WebViewLuaListener::setJavaScriptObject(const std::string& path)
{
    javaScriptObject = path;
}

void WebViewLuaListener::onWebViewPageLoaded(bool success, const std::string& url, pf::WebView* view)
{
    // A null view falls back to the view given at construction, and the callback reference is read
    // from whichever view results.
    view = target(view);
    if (!view || view->onPageLoadedCallback < 0)
        return;
    try
    {
        LuaStackGuard guard(state);
        pushCallback(state, view->onPageLoadedCallback);
        state->pushLightUserdata(view);
        state->pushBoolean(success);
        state->pushString(url);
        state->call(3, 0);
    }
    catch (...)
    {
        logFailure();
    }
}

int WebViewLuaListener::onWebViewLinkClicked(const std::string& url, pf::WebView* view)
{
    view = target(view);
    if (!view || view->onLinkClickedCallback < 0)
        return LOAD_PAGE_INTO_WEBVIEW;
    // This value is kept when the callback's result is no number; an exception from the push or
    // the call returns the web-view load instead.
    int result = DONT_LOAD_PAGE;
    try
    {
        LuaStackGuard guard(state);
        pushCallback(state, view->onLinkClickedCallback);
        state->pushLightUserdata(view);
        // substr counts bytes: a 400-byte URL reaches the callback as its first 150 bytes.
        state->pushString(url.substr(0, MAX_URL_LENGTH));
        state->call(2, 1);
        // Nil and anything else that is no number count as 0; fractions are
        // cut toward zero.
        lua_State* L = state->getLuaState();
        if (lua_isnumber(L, -1))
            result = lang::floatToInt(lua_tonumber(L, -1));
    }
    catch (...)
    {
        logFailure();
        return LOAD_PAGE_INTO_WEBVIEW;
    }
    // A callback returning 2.7 yields 2 and passes; one returning 7 or -1 is logged and the page
    // loads in the view.
    if (result == DONT_LOAD_PAGE || result == LOAD_PAGE_INTO_WEBVIEW || result == LOAD_PAGE_INTO_EXTERNAL_BROWSER)
        return result;
    LANG_LOG(lang::log::ERROR, CHANNEL, "Unknown return code from onLinkClicked()");
    return LOAD_PAGE_INTO_WEBVIEW;
}

void WebViewLuaListener::onWebViewCallFromJavaScript(const std::string& text, pf::WebView*)
{
    // With no object path set, a call from the page is dropped before it is even parsed.
    if (javaScriptObject.empty())
        return;
    JavaScriptCall call = parseJavaScriptCall(text);
    if (!call.valid)
        return;
    try
    {
        LuaStackGuard guard(state);
        // The path is the script's own: ordinary (protected) lookups. An
        // empty path would expose the globals, so at least one part must
        // name a table.
        bool found = false;
        state->pushGlobals();
        // For "ui.handlers" the stack holds the globals, then globals.ui once remove(-2) drops the
        // globals, then ui.handlers. Empty parts are skipped, so "ui..handlers" resolves the same
        // way and "." finds nothing.
        for (const std::string& part : lang::split(javaScriptObject, "."))
        {
            if (part.empty())
                continue;
            if (!state->isTable(-1))
            {
                LANG_LOG(lang::log::WARNING, CHANNEL, "Call from JavaScript ignored: %s is not a table",
                         javaScriptObject.c_str());
                return;
            }
            state->pushString(part);
            state->getTable(-2);
            state->remove(-2);
            found = true;
        }
        if (!found || !state->isTable(-1))
        {
            LANG_LOG(lang::log::WARNING, CHANNEL, "Call from JavaScript ignored: %s is not a table",
                     javaScriptObject.c_str());
            return;
        }
        // The name comes from the page: looked up raw, called only when it
        // is a function of the table itself.
        state->pushString(call.name);
        state->rawGet(-2);
        if (!state->isFunction(-1))
        {
            LANG_LOG(lang::log::WARNING, CHANNEL, "Call from JavaScript ignored: %s is not a function",
                     call.name.c_str());
            return;
        }
        int count = static_cast<int>(call.arguments.size());
        state->reserve(count);
        for (int i = 0; i < count; ++i)
        {
            if (call.isNumber[i])
                state->pushNumber(static_cast<float>(std::atof(call.arguments[i].c_str())));
            else
                state->pushString(call.arguments[i]);
        }
        // The table stays below the function and is not passed, so the function gets only the
        // page's arguments.
        state->call(count, 0);
    }
    catch (...)
    {
        logFailure();
    }
}

} // namespace lua
