#include "webkin/CWebApi.h"
#include "webkin/CWebView.h"

#include <new>

namespace Webkin {

void CWebApi::Release() {
    mCore->saveCookies();
    delete this;
}

void CWebApi::Update() {
    mCore->update();
}

void CWebApi::Pause() {
    mCore->pause();
}

void CWebApi::Resume() {
    mCore->resume();
}

IWebView* CWebApi::CreateWebView(int width, int height, bool transparent, bool engineOption,
                                 int engineValue) {
    Engine::WebView* view = mCore->createWebView(width, height, transparent, engineOption, engineValue);
    if (!view) return nullptr;
    CWebView* wrapper = new (std::nothrow) CWebView(view);
    if (!wrapper) view->destroy();
    return wrapper;
}

void CWebApi::SetBaseDirectory(const std::string& folder) {
    mCore->setBaseDirectory(folder);
}

std::string CWebApi::GetBaseDirectory() {
    return mCore->getBaseDirectory();
}

void CWebApi::SetCustomResponsePage(int statusCode, const std::string& fileName) {
    mCore->setCustomResponsePage(statusCode, fileName);
}

} // namespace Webkin
