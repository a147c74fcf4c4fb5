#include "webkin/CWebView.h"

#include <algorithm>
#include <new>

namespace Webkin {

namespace {

// Game buttons are 0 left, 1 right, 2 middle; the engine counts 0 left, 1 middle, 2 right.
bool EngineButton(int button, Engine::MouseButton& out) {
    switch (button) {
    case 0:
        out = Engine::MouseButton::Left;
        return true;
    case 1:
        out = Engine::MouseButton::Right;
        return true;
    case 2:
        out = Engine::MouseButton::Middle;
        return true;
    default:
        return false;
    }
}

} // namespace

void CWebView::Release() {
    delete mProxy;
    mProxy = nullptr;
    mView->setListener(nullptr);
    mView->destroy();
    delete this;
}

void CWebView::SetListener(IWebViewListener* listener) {
    if (!listener) {
        delete mProxy;
        mProxy = nullptr;
        mView->setListener(nullptr);
        return;
    }
    if (mProxy) {
        mProxy->SetHost(listener);
    } else {
        mProxy = new (std::nothrow) CWebViewListenerProxy(listener);
    }
    mView->setListener(mProxy);
}

IWebViewListener* CWebView::GetListener() {
    return mProxy ? mProxy->Host() : nullptr;
}

void CWebView::LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                       const std::string& engineArg4, const std::string& postData,
                       const std::string& boundary) {
    mView->loadURL(url, frameName, engineArg3, engineArg4, postData, boundary);
}

void CWebView::LoadHTML(const std::string& html, const std::wstring& frameName) {
    mView->loadHTML(html, frameName);
}

void CWebView::LoadFile(const std::string& file, const std::wstring& frameName) {
    mView->loadFile(file, frameName);
}

void CWebView::GoToHistoryOffset(int offset) {
    mView->goToHistoryOffset(offset);
}

void CWebView::ExecuteJavascript(const std::string& script, const std::wstring& frameName) {
    mView->executeJavascript(script, frameName);
}

void CWebView::SetProperty(const std::string& name, const JSArg& value) {
    switch (value.type) {
    case 1:
        mView->setProperty(name, Engine::JSValue(value.intValue != 0));
        break;
    case 2:
        mView->setProperty(name, Engine::JSValue(int(value.intValue)));
        break;
    case 3:
        mView->setProperty(name, Engine::JSValue(value.doubleValue));
        break;
    case 4:
        mView->setProperty(name, Engine::JSValue(value.text));
        break;
    default:
        break;
    }
}

void CWebView::SetCallback(const std::string& name) {
    mView->setCallback(name);
}

bool CWebView::IsDirty() {
    return mView->isDirty();
}

void CWebView::Render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect,
                      BackgroundInfo* background, WebRect* opaqueRect) {
    mView->render(destination, rowSpan, depth, extraRect, background, opaqueRect);
}

void CWebView::SetTransparent(bool transparent) {
    mView->setTransparent(transparent);
}

void CWebView::SetRenderMode(int mode) {
    mView->setRenderMode(mode);
}

void CWebView::InjectMouseMove(int x, int y) {
    mView->injectMouseMove(x, y);
}

void CWebView::InjectMouseDown(int button) {
    Engine::MouseButton engineButton;
    if (EngineButton(button, engineButton)) mView->injectMouseDown(engineButton);
}

void CWebView::InjectMouseUp(int button) {
    Engine::MouseButton engineButton;
    if (EngineButton(button, engineButton)) mView->injectMouseUp(engineButton);
}

void CWebView::InjectMouseWheel(int notches) {
    mView->injectMouseWheel(notches);
}

void CWebView::InjectKeyboardEvent(HWND window, unsigned message, uint64_t wParam, int64_t lParam) {
    mView->injectKeyboardEvent(window, message, uint32_t(wParam), int32_t(uint32_t(uint64_t(lParam))));
}

void CWebView::Cut() {
    mView->cut();
}

void CWebView::Copy() {
    mView->copy();
}

void CWebView::Paste() {
    mView->paste();
}

void CWebView::SelectAll() {
    mView->selectAll();
}

void CWebView::DeselectAll() {
    mView->deselectAll();
}

void CWebView::GetContentAsText(wchar_t* buffer, int maxChars) {
    // A buffer without room for the terminating zero gets nothing.
    if (!buffer || maxChars <= 0) return;
    std::wstring text;
    text.reserve(size_t(maxChars) + 1);
    mView->getContentAsText(text, maxChars);
    size_t count = std::min(text.size(), size_t(maxChars) - 1);
    text.copy(buffer, count);
    buffer[count] = L'\0';
}

void CWebView::ZoomIn() {
    mView->zoomIn();
}

void CWebView::ZoomOut() {
    mView->zoomOut();
}

void CWebView::ResetZoom() {
    mView->resetZoom();
}

void CWebView::Resize(int width, int height) {
    mView->resize(width, height);
}

void CWebView::Focus() {
    mView->focus();
}

void CWebView::Unfocus() {
    mView->unfocus();
}

std::string CWebView::GetEventOrigin() {
    return mView->getEventOrigin();
}

bool CWebView::ExecuteJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                         const std::string& origin) {
    return mView->executeJavascriptInOrigin(script, frameName, origin);
}

} // namespace Webkin
