/*
 * Forwards every call to its impl, which holds the listener and does the work. The view adds only
 * the link from the listener back to itself.
 */
#include "pf/WebView.h"

#include "pf/WebViewImpl.h"
#include "pf/WebViewListener.h"

namespace pf
{

WebView::WebView() : impl(new WebViewImpl()) {}

WebView::~WebView() {}

void WebView::setListener(WebViewListener* listener)
{
    // The back link is set before the impl stores the listener, so reports from later loads carry
    // this view. A null listener leaves the previous listener's view unchanged.
    if (listener)
        listener->view = this;
    impl->setListener(listener);
}

WebViewListener* WebView::getListener() const
{
    return impl->getListener();
}

void WebView::show()
{
    impl->show();
}

void WebView::hide()
{
    impl->hide();
}

void WebView::loadPage(const std::string& url)
{
    impl->loadPage(url);
}

void WebView::loadLocalPage(const std::string& url)
{
    impl->loadLocalPage(url);
}

void WebView::reloadPage()
{
    impl->reloadPage();
}

std::string WebView::executeJavaScript(const std::string& script)
{
    return impl->executeJavaScript(script);
}

void WebView::asyncExecuteJavaScript(const std::string& script)
{
    impl->asyncExecuteJavaScript(script);
}

} // namespace pf
