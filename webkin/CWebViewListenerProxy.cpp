#include "webkin/CWebViewListenerProxy.h"

#include <vector>

namespace Webkin {

JSArg ToJSArg(const Engine::JSValue& value) {
    JSArg arg;
    if (value.isBoolean()) {
        arg.type = 1;
        arg.intValue = value.toBoolean() ? 1 : 0;
    } else if (value.isInteger()) {
        arg.type = 2;
        arg.intValue = value.toInteger();
    } else if (value.isDouble()) {
        arg.type = 3;
        arg.doubleValue = value.toDouble();
    } else if (value.isString()) {
        arg.type = 4;
        arg.text = value.toString();
    }
    return arg;
}

bool CWebViewListenerProxy::onAllowNavigation(const std::string& url, intptr_t engineData) {
    return mHost->BrowserAllowNavigation(url, engineData);
}

void CWebViewListenerProxy::onBeginNavigation(const std::string& url, const std::wstring& frameName) {
    mHost->BrowserBeginNavigation(url, frameName);
}

void CWebViewListenerProxy::onBeginLoading(const std::string& url, const std::wstring& frameName,
                                           int statusCode, intptr_t engineData) {
    mHost->BrowserBeginLoading(url, frameName, statusCode, engineData);
}

void CWebViewListenerProxy::onFinishLoading() {
    mHost->BrowserFinishLoading();
}

void CWebViewListenerProxy::onCallback(const std::string& name, int count, const Engine::JSValue* values) {
    std::vector<JSArg> args;
    for (int i = 0; i < count; ++i)
        args.push_back(ToJSArg(values[i]));
    // The host may release this view, and with it this proxy: touch nothing after the call.
    mHost->BrowserClientCallback(name, int(args.size()), args.empty() ? nullptr : args.data());
}

void CWebViewListenerProxy::onReceiveTitle(const std::wstring& title, const std::wstring& frameName) {
    mHost->BrowserReceiveTitle(title, frameName);
}

void CWebViewListenerProxy::onEvent6(intptr_t engineData) {
    mHost->BrowserEvent6(engineData);
}

void CWebViewListenerProxy::onChangeCursor(const HCURSOR& cursor) {
    mHost->BrowserChangeCursor(cursor);
}

void CWebViewListenerProxy::onEvent8(intptr_t engineData) {
    mHost->BrowserEvent8(engineData);
}

void CWebViewListenerProxy::onEvent9(intptr_t engineData) {
    mHost->BrowserEvent9(engineData);
}

} // namespace Webkin
