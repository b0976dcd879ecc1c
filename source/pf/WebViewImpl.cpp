/*
 * Works without a browser. Each load, local load or reload reports failure at once, within the
 * call, and scripts return nothing.
 */
#include "pf/WebViewImpl.h"

#include "pf/WebViewListener.h"

namespace pf
{

WebViewImpl::WebViewImpl() : listener(nullptr) {}

WebViewImpl::~WebViewImpl() {}

void WebViewImpl::reportNotLoaded()
{
    // The report carries an empty URL and the listener's own view, which WebView::setListener
    // fills in; with no listener the failure goes unreported.
    if (listener)
        listener->onWebViewPageLoaded(false, std::string(), listener->view);
}

void WebViewImpl::show() {}

void WebViewImpl::hide() {}

void WebViewImpl::loadPage(const std::string&)
{
    reportNotLoaded();
}

void WebViewImpl::loadLocalPage(const std::string&)
{
    reportNotLoaded();
}

void WebViewImpl::reloadPage()
{
    reportNotLoaded();
}

std::string WebViewImpl::executeJavaScript(const std::string&)
{
    return std::string();
}

void WebViewImpl::asyncExecuteJavaScript(const std::string&) {}

} // namespace pf
