#pragma once

#include "lang/Object.h"

#include <string>

namespace pf
{

class WebViewListener;

/// The web view without a browser: loading any page reports at once that it
/// was not loaded; showing, hiding and scripts do nothing.
class WebViewImpl : public lang::Object
{
public:
    WebViewImpl();
    ~WebViewImpl() override;

    /// Not owned; null for none.
    void setListener(WebViewListener* listener) { this->listener = listener; }
    WebViewListener* getListener() const { return listener; }

    void show();
    void hide();
    void loadPage(const std::string& url);
    void loadLocalPage(const std::string& url);
    void reloadPage();
    /// Always "".
    std::string executeJavaScript(const std::string& script);
    void asyncExecuteJavaScript(const std::string& script);

private:
    WebViewListener* listener;

    void reportNotLoaded();
};

} // namespace pf
