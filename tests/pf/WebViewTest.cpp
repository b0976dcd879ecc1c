/*
 * Checks that, on this platform, each page load given to pf::WebView reports at once a failed load
 * with an empty URL, and only once a listener is set. Show, hide and the JavaScript calls report
 * nothing, and executeJavaScript returns an empty string. RecordingListener logs each load as text
 * and keeps the view it was passed.
 */
#include "pf/WebView.h"
#include "pf/WebViewListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct RecordingListener : pf::WebViewListener
{
    std::vector<std::string> events;
    pf::WebView* seen = nullptr;

    void onWebViewPageLoaded(bool success, const std::string& url, pf::WebView* v) override
    {
        events.push_back(std::string("loaded ") + (success ? "true" : "false") + " '" + url + "'");
        seen = v;
    }
    int onWebViewLinkClicked(const std::string&, pf::WebView*) override { return 1; }
    void onWebViewCallFromJavaScript(const std::string&, pf::WebView*) override {}
};

TEST(WebView, EveryLoadReportsAFailedLoadAtOnce)
{
    pf::WebView* view = new pf::WebView();
    EXPECT_EQ(-1, view->onPageLoadedCallback);
    EXPECT_EQ(-1, view->onLinkClickedCallback);
    // Without a listener nothing is reported.
    view->loadPage("http://127.0.0.1/");

    RecordingListener listener;
    view->setListener(&listener);
    EXPECT_EQ(view, listener.view);
    view->show();
    view->loadPage("http://127.0.0.1/");
    view->loadLocalPage("page.html");
    view->reloadPage();
    view->asyncExecuteJavaScript("x()");
    view->hide();
    EXPECT_EQ("", view->executeJavaScript("1"));
    // Three reports, one each for loadPage, loadLocalPage and reloadPage; show,
    // asyncExecuteJavaScript, hide and executeJavaScript add none.
    std::vector<std::string> expected(3, "loaded false ''");
    EXPECT_EQ(expected, listener.events);
    EXPECT_EQ(view, listener.seen);
    delete view;
}

} // namespace
