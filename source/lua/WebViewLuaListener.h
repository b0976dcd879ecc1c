#pragma once

#include "pf/WebViewListener.h"

#include <string>

namespace lua
{

class LuaState;

/// Forwards a web view's events to the Lua callbacks whose registry
/// references the view keeps. Errors in the callbacks never leave the
/// handlers: they are logged on "WebView Lua" at ERROR.
///
/// Main thread only.
class WebViewLuaListener : public pf::WebViewListener
{
public:
    /// `state` must outlive the listener.
    WebViewLuaListener(pf::WebView* view, LuaState* state);

    /// The dotted path of the Lua table whose functions the page may call;
    /// empty (the default) refuses every call.
    void setJavaScriptObject(const std::string& path);

    /// Calls the page-loaded callback (view, success, url).
    void onWebViewPageLoaded(bool success, const std::string& url, pf::WebView* view) override;
    /// Calls the link-clicked callback (view, the first 150 bytes of url):
    /// its result 0, 1 or 2; 1 without a callback, on an error or for any
    /// other result.
    int onWebViewLinkClicked(const std::string& url, pf::WebView* view) override;
    /// Calls the function of the JavaScript object's table that the call
    /// names, with its arguments. Only a function stored in that table itself
    /// is called.
    void onWebViewCallFromJavaScript(const std::string& call, pf::WebView* view) override;

private:
    pf::WebView* webView;
    LuaState* state;
    std::string javaScriptObject;

    pf::WebView* target(pf::WebView* view) const { return view ? view : webView; }
};

} // namespace lua
