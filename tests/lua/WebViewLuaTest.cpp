/*
 * Tests the link between a web view and Lua. parseJavaScriptCall splits call text into a name and
 * arguments. WebViewLuaListener calls Lua functions held as registry references in the view's
 * callback fields, and forwards calls from JavaScript to functions of a table named by a path. The
 * fixture attaches the listener to a new view and captures log records. errors() returns messages
 * logged under "WebView Lua" at ERROR level. Callback references are released before the view is
 * deleted.
 */
#include "LuaFixture.h"

#include "lang/Exception.h"
#include "lua/JavaScriptCall.h"
#include "lua/WebViewLuaInterface.h"
#include "lua/WebViewLuaListener.h"
#include "pf/WebView.h"
#include "support/CapturingLogListener.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// Cases cover text before '(' being required, nothing allowed after ')', whitespace trimmed around
// arguments, quoted arguments flagged as non-numbers, and an unmatched quote still parsing.
TEST(ParseJavaScriptCall, SplitsNameAndArguments)
{
    struct Case
    {
        const char* call;
        bool valid;
        const char* name;
        std::vector<std::string> arguments;
        std::vector<bool> isNumber;
    };
    const Case cases[] = {
        {"setScore(12, 'abc')", true, "setScore", {"12", "abc"}, {true, false}},
        {"hello", false, "", {}, {}},
        {"hello(1", false, "", {}, {}},
        {"hello(1)x", false, "", {}, {}},
        {"f()", true, "f", {}, {}},
        {"(1)", false, "", {}, {}},
        {"f( \t\r\n 1.5 \r\n, \"two\"\t)", true, "f", {"1.5", "two"}, {true, false}},
        {"f('a,b')", true, "f", {"a", "b"}, {false, true}},
        {"f(x')", true, "f", {"x"}, {true}},
        {"f('')", true, "f", {""}, {false}},
        {"f(')", true, "f", {""}, {false}},
        {"f(1,)", true, "f", {"1", ""}, {true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        lua::JavaScriptCall call = lua::parseJavaScriptCall(c.call);
        EXPECT_EQ(c.valid, call.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(c.name, call.name);
        EXPECT_EQ(c.arguments, call.arguments);
        EXPECT_EQ(c.isNumber, call.isNumber);
    }
}

struct WebViewLuaTest : luatest::LuaFixture
{
    test::CapturingLogListener log;
    // The view is a raw pointer deleted in the destructor; the listener is told the view and the
    // fixture's state.
    pf::WebView* view = new pf::WebView();
    std::unique_ptr<lua::WebViewLuaListener> listener{new lua::WebViewLuaListener(view, &state)};

    WebViewLuaTest() { view->setListener(listener.get()); }

    // References are released before the view is deleted, while the state still exists.
    ~WebViewLuaTest() override
    {
        release(view->onPageLoadedCallback);
        release(view->onLinkClickedCallback);
        delete view;
    }

    /// A registry reference to the global function `name`.
    int reference(const char* name)
    {
        lua_State* L = state.getLuaState();
        lua_getglobal(L, name);
        // luaL_ref pops the function and returns its registry key.
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // Negative keys, -1 among them, are skipped, then the field is reset to -1 so a second release
    // does nothing.
    void release(int& ref)
    {
        if (ref >= 0)
            luaL_unref(state.getLuaState(), LUA_REGISTRYINDEX, ref);
        ref = -1;
    }

    std::vector<std::string> errors()
    {
        std::vector<std::string> messages;
        for (const test::CapturedRecord& r : log.on("WebView Lua", lang::log::ERROR))
            messages.push_back(r.message);
        return messages;
    }
};

// The three load calls each invoke loaded at once with the view as userdata, false and an empty
// URL. executeJavaScript returns an empty string and adds no call.
TEST_F(WebViewLuaTest, LoadingAPageReportsFailureAtOnce)
{
    run("calls = {} function loaded(view, success, url) calls[#calls + 1] = { view, success, url } end");
    view->onPageLoadedCallback = reference("loaded");
    view->loadPage("http://127.0.0.1/page");
    view->loadLocalPage("index.html");
    view->reloadPage();
    EXPECT_EQ("", view->executeJavaScript("1 + 1"));
    run("n = #calls ok = true for _, c in ipairs(calls) do"
        " ok = ok and type(c[1]) == 'userdata' and c[2] == false and c[3] == '' end");
    EXPECT_EQ(3, globals().getNumber("n"));
    EXPECT_TRUE(globals().getBoolean("ok"));
    lua_State* L = state.getLuaState();
    run("first = calls[1][1]");
    lua_getglobal(L, "first");
    EXPECT_EQ(view, lua_touserdata(L, -1));
    lua_pop(L, 1);
    EXPECT_TRUE(errors().empty());
}

// Expected results: 2 passes through; nil, 0 and a string give 0; 1.9 truncates to 1. 7 gives 1
// and logs an unknown code, a raising callback gives 1 and logs its error, and no callback gives
// 1.
TEST_F(WebViewLuaTest, LinkClickResultsAndTheirLogRecords)
{
    run("function two() return 2 end function none() end function seven() return 7 end"
        " function fails() error('no link') end function zero() return 0 end function text() return 'x' end"
        " function fraction() return 1.9 end");
    struct Case
    {
        const char* callback;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        {"two", 2, nullptr},
        {"none", 0, nullptr},
        {"zero", 0, nullptr},
        {"text", 0, nullptr},
        {"fraction", 1, nullptr},
        {"seven", 1, "Unknown return code from onLinkClicked()"},
        {"fails", 1, "Error: no link\nCall stack:\n"},
        {nullptr, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.callback ? c.callback : "no callback");
        release(view->onLinkClickedCallback);
        if (c.callback)
            view->onLinkClickedCallback = reference(c.callback);
        // Empties captured records so each case sees only its own log.
        log.take();
        int top = state.getTop();
        EXPECT_EQ(c.result, listener->onWebViewLinkClicked("http://127.0.0.1/", view));
        EXPECT_EQ(top, state.getTop());
        std::vector<std::string> logged = errors();
        if (!c.logged)
        {
            EXPECT_TRUE(logged.empty());
            continue;
        }
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ(0u, logged[0].find(c.logged)) << logged[0];
    }
}

TEST_F(WebViewLuaTest, LinkUrlIsCutTo150Bytes)
{
    run("function clicked(view, url) seen = url return 0 end");
    view->onLinkClickedCallback = reference("clicked");
    // 17 bytes of prefix plus 183 gives 200; the callback must see only the first 150.
    std::string url = "http://127.0.0.1/" + std::string(183, 'p');
    ASSERT_EQ(200u, url.size());
    listener->onWebViewLinkClicked(url, view);
    EXPECT_EQ(url.substr(0, 150), globals().getString("seen"));
}

// A lang::Exception thrown from a bound member passes through the Lua callback and is logged as
// "Error: native failure".
TEST_F(WebViewLuaTest, NativeExceptionFromACallbackIsLogged)
{
    struct Thrower : lua::LuaObject
    {
        explicit Thrower(lua::LuaState* s) : lua::LuaObject(s) { setMethod("fail", this, &Thrower::fail); }
        void fail() { throw lang::Exception(lang::Format("native failure")); }
    } thrower(&state);
    globals().set("thrower", thrower);
    run("function loaded() thrower.fail() end");
    view->onPageLoadedCallback = reference("loaded");
    view->loadPage("x");
    std::vector<std::string> logged = errors();
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("Error: native failure", logged[0]);
    // Removes the global before thrower is destroyed at the end of the test.
    globals().setNil("thrower");
}

// Before setJavaScriptObject, calls are ignored. Afterwards unquoted 1 arrives as a number and 'x'
// as a string. Call texts that do not parse are dropped.
TEST_F(WebViewLuaTest, CallsFromJavaScriptReachTheObjectsFunctions)
{
    run("game = { ui = {} } function game.ui.hello(n, s) got = { n, s, type(n), type(s) } end");
    listener->onWebViewCallFromJavaScript("hello(1, 'x')", view);
    EXPECT_TRUE(globals().isNil("got")) << "no object path set yet";

    listener->setJavaScriptObject("game.ui");
    listener->onWebViewCallFromJavaScript("hello(1, 'x')", view);
    run("a, b, ta, tb = got[1], got[2], got[3], got[4]");
    EXPECT_EQ(1.0f, globals().getNumber("a"));
    EXPECT_EQ("x", globals().getString("b"));
    EXPECT_EQ("number", globals().getString("ta"));
    EXPECT_EQ("string", globals().getString("tb"));

    run("got = nil");
    for (const char* ignored : {"hello", "hello(1", "hello(1)x"})
        listener->onWebViewCallFromJavaScript(ignored, view);
    EXPECT_TRUE(globals().isNil("got"));
}

// Functions come only from the table's own fields: secret behind __index is not called, and it,
// notAFunction and print each log one warning.
TEST_F(WebViewLuaTest, OnlyFunctionsOfTheTableItselfAreCalled)
{
    run("called = {} game = { ui = setmetatable({}, { __index = { secret = function() called.secret = true end"
        " } }) } game.ui.notAFunction = 5 plain = { f = function() called.plain = true end }");
    listener->setJavaScriptObject("game.ui");
    listener->onWebViewCallFromJavaScript("secret()", view);
    listener->onWebViewCallFromJavaScript("notAFunction()", view);
    listener->onWebViewCallFromJavaScript("print()", view);
    EXPECT_TRUE(globals().getTable("called").isNil("secret"));
    EXPECT_EQ(3u, log.on("WebView Lua", lang::log::WARNING).size());

    // A path part that is no table, or a path without a part, is ignored.
    for (const char* path : {"plain.f", "missing.ui", ".", "game..ui.notAFunction"})
    {
        SCOPED_TRACE(path);
        listener->setJavaScriptObject(path);
        listener->onWebViewCallFromJavaScript("f()", view);
    }
    EXPECT_TRUE(globals().getTable("called").isNil("plain"));

    // The path itself takes ordinary lookups; a failing one is logged.
    run("proxy = setmetatable({}, { __index = function(_, k) if k == 'inner' then return plain end"
        " error('bad key') end })");
    listener->setJavaScriptObject("proxy.inner");
    listener->onWebViewCallFromJavaScript("f()", view);
    EXPECT_TRUE(globals().getTable("called").getBoolean("plain"));
    listener->setJavaScriptObject("proxy.other");
    log.take();
    listener->onWebViewCallFromJavaScript("f()", view);
    ASSERT_EQ(1u, errors().size());
    EXPECT_NE(std::string::npos, errors()[0].find("bad key"));
}

// The interface returns the state and application it was built with, including a null application.
TEST_F(WebViewLuaTest, InterfaceKeepsItsStateAndApplication)
{
    lua::WebViewLuaInterface bridge(&state, nullptr);
    EXPECT_EQ(&state, bridge.getLuaState());
    EXPECT_EQ(nullptr, bridge.getApplication());
}

} // namespace
