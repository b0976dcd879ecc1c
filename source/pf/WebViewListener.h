#pragma once

#include <string>

namespace pf
{

class WebView;

/// The events of a web view.
class WebViewListener
{
public:
    /// `onWebViewLinkClicked` results.
    enum LinkAction
    {
        DONT_LOAD_PAGE = 0,
        LOAD_PAGE_INTO_WEBVIEW = 1,
        LOAD_PAGE_INTO_EXTERNAL_BROWSER = 2,
    };

    /// The view this listener serves; null until the view takes it.
    WebView* view = nullptr;

    virtual ~WebViewListener() {}

    virtual void onWebViewPageLoaded(bool success, const std::string& url, WebView* view) = 0;
    /// One of LinkAction.
    virtual int onWebViewLinkClicked(const std::string& url, WebView* view) = 0;
    virtual void onWebViewCallFromJavaScript(const std::string& call, WebView* view) = 0;
};

} // namespace pf
