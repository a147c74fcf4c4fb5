#pragma once
#include "webkin/WebEngine.h"

namespace Webkin {

// The engine's listener for one view, handing every event to the game's
// listener; page-call values become JSArg records.
class CWebViewListenerProxy final : public Engine::WebViewListener {
public:
    explicit CWebViewListenerProxy(IWebViewListener* host) : mHost(host) {}

    bool onAllowNavigation(const std::string& url, intptr_t engineData) override;
    void onBeginNavigation(const std::string& url, const std::wstring& frameName) override;
    void onBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                        intptr_t engineData) override;
    void onFinishLoading() override;
    void onCallback(const std::string& name, int count, const Engine::JSValue* values) override;
    void onReceiveTitle(const std::wstring& title, const std::wstring& frameName) override;
    void onEvent6(intptr_t engineData) override;
    void onChangeCursor(const HCURSOR& cursor) override;
    void onEvent8(intptr_t engineData) override;
    void onEvent9(intptr_t engineData) override;

    IWebViewListener* Host() const { return mHost; }
    void SetHost(IWebViewListener* host) { mHost = host; }

private:
    IWebViewListener* mHost;
};

// The record for one engine value: boolean, integer, double, string in
// that order of tests; anything else is type 0.
JSArg ToJSArg(const Engine::JSValue& value);

} // namespace Webkin
