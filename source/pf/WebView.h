#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class WebViewImpl;
class WebViewListener;

/// An embedded web view. Its owner (the web-view bridge) deletes it through
/// its virtual destructor; nothing holds one in a lang::Ptr.
class WebView : public lang::Object
{
public:
    /// Registry references of the Lua callbacks that the bridge keeps here;
    /// -1 when unset.
    int onPageLoadedCallback = -1;
    int onLinkClickedCallback = -1;

    WebView();
    ~WebView() override;

    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    /// Not owned; the listener's `view` becomes this view. Null for none.
    void setListener(WebViewListener* listener);
    WebViewListener* getListener() const;

    void show();
    void hide();
    /// Calls the listener's onWebViewPageLoaded when the page is loaded or
    /// failed to load (at once, without a browser).
    void loadPage(const std::string& url);
    void loadLocalPage(const std::string& url);
    void reloadPage();
    /// The script's result as text.
    std::string executeJavaScript(const std::string& script);
    void asyncExecuteJavaScript(const std::string& script);

private:
    lang::Ptr<WebViewImpl> impl;
};

} // namespace pf
