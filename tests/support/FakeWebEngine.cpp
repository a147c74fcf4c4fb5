#include "tests/support/FakeWebEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Sorvan::Test {

namespace {

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string Describe(const Webkin::Engine::JSValue& value) {
    if (value.isBoolean()) return value.toBoolean() ? "bool:true" : "bool:false";
    if (value.isInteger()) return "int:" + std::to_string(value.toInteger());
    if (value.isDouble()) {
        char text[40];
        std::snprintf(text, sizeof text, "double:%g", value.toDouble());
        return text;
    }
    if (value.isString()) return "string:" + value.toString();
    return "none";
}

const char* ButtonText(Webkin::Engine::MouseButton button) {
    return button == Webkin::Engine::MouseButton::Left     ? "0"
           : button == Webkin::Engine::MouseButton::Middle ? "1"
                                                           : "2";
}

} // namespace

class FakeWebCore : public Webkin::Engine::WebCore {
public:
    explicit FakeWebCore(FakeWebEngine& engine) : mEngine(engine) {}
    ~FakeWebCore() override {
        for (FakeWebView* view : mEngine.views)
            delete view;
        mEngine.views.clear();
    }
    void reInit(const std::wstring& cookieFile, const std::wstring& cacheFolder) override {
        mEngine.cookieFile = cookieFile;
        mEngine.cacheFolder = cacheFolder;
        mEngine.log.Add("reInit " + Narrow(cookieFile) + " " + Narrow(cacheFolder));
    }
    void update() override {
        mEngine.log.Add("update");
        if (mEngine.perfApi) mEngine.perfApi->beginSection("fake.update");
        mEngine.mDispatching = true;
        std::vector<FakeWebView*> views = mEngine.views;
        for (FakeWebView* view : views)
            if (!view->destroyed) view->Deliver();
        mEngine.mDispatching = false;
        for (FakeWebView* view : mEngine.mGone)
            delete view;
        mEngine.mGone.clear();
        if (mEngine.perfApi) mEngine.perfApi->endSection("fake.update");
    }
    void pause() override { mEngine.log.Add("pause"); }
    void resume() override { mEngine.log.Add("resume"); }
    Webkin::Engine::WebView* createWebView(int width, int height, bool transparent, bool engineOption,
                                           int engineValue) override {
        mEngine.log.Add("createWebView " + std::to_string(width) + "x" + std::to_string(height) +
                        (transparent ? " transparent" : " opaque") + " " + (engineOption ? "true" : "false") +
                        " " + std::to_string(engineValue));
        if (mEngine.refuseViews) return nullptr;
        auto* view = new FakeWebView(mEngine, width, height, transparent);
        mEngine.views.push_back(view);
        return view;
    }
    void setBaseDirectory(const std::string& folder) override {
        mEngine.baseDirectory = folder;
        mEngine.log.Add("setBaseDirectory " + folder);
    }
    const std::string& getBaseDirectory() override { return mEngine.baseDirectory; }
    void setCustomResponsePage(int statusCode, const std::string& fileName) override {
        mEngine.log.Add("setCustomResponsePage " + std::to_string(statusCode) + " " + fileName);
    }
    void saveCookies() override { mEngine.log.Add("saveCookies"); }

private:
    FakeWebEngine& mEngine;
};

FakeWebEngine::FakeWebEngine() {
    Webkin::Engine::SetWebCoreFactory(this);
}

FakeWebEngine::~FakeWebEngine() {
    Webkin::Engine::SetWebCoreFactory(nullptr);
}

Webkin::Engine::WebCore* FakeWebEngine::createWebCore(int level, bool, int, const std::wstring& cookies,
                                                      const std::wstring& cache,
                                                      Webkin::Engine::WebPerfApi* perf) {
    log.Add("createWebCore " + std::to_string(level) + " " + Narrow(cookies) + " " + Narrow(cache));
    if (refuseEngine) return nullptr;
    ++enginesMade;
    logLevel = level;
    cookieFile = cookies;
    cacheFolder = cache;
    perfApi = perf;
    return new FakeWebCore(*this);
}

FakeWebView::FakeWebView(FakeWebEngine& engine, int w, int h, bool t)
    : index(engine.viewsMade++), width(w), height(h), transparent(t), mEngine(engine) {}

void FakeWebView::Log(const std::string& entry) {
    mEngine.log.Add("view" + std::to_string(index) + " " + entry);
}

void FakeWebView::QueueAllowNavigation(const std::string& url, const std::string& origin) {
    Event e;
    e.kind = Event::Kind::Allow;
    e.url = url;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueueBeginNavigation(const std::string& url, const std::wstring& frameName,
                                       const std::string& origin) {
    Event e;
    e.kind = Event::Kind::BeginNavigation;
    e.url = url;
    e.frameName = frameName;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueueBeginLoading(const std::string& url, const std::wstring& frameName, int status,
                                    const std::string& origin) {
    Event e;
    e.kind = Event::Kind::BeginLoading;
    e.url = url;
    e.frameName = frameName;
    e.status = status;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueueFinishLoading(const std::string& origin) {
    Event e;
    e.kind = Event::Kind::Finish;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueueTitle(const std::wstring& title, const std::wstring& frameName,
                             const std::string& origin) {
    Event e;
    e.kind = Event::Kind::Title;
    e.title = title;
    e.frameName = frameName;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueuePageCall(const std::string& name, const std::vector<Webkin::Engine::JSValue>& values,
                                const std::string& origin) {
    Event e;
    e.kind = Event::Kind::Call;
    e.name = name;
    e.values = values;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::QueueCursor(int cursorId, const std::string& origin) {
    Event e;
    e.kind = Event::Kind::Cursor;
    e.cursor = cursorId;
    e.origin = origin;
    mEvents.push_back(e);
}

void FakeWebView::Deliver() {
    while (!mEvents.empty() && !destroyed) {
        Event e = std::move(mEvents.front());
        mEvents.pop_front();
        if (!listener) continue;
        mEventOrigin = e.origin;
        switch (e.kind) {
        case Event::Kind::Allow: {
            bool answer = listener->onAllowNavigation(e.url, 0);
            allowAnswers.push_back(answer);
            break;
        }
        case Event::Kind::BeginNavigation:
            listener->onBeginNavigation(e.url, e.frameName);
            break;
        case Event::Kind::BeginLoading:
            listener->onBeginLoading(e.url, e.frameName, e.status, 0);
            break;
        case Event::Kind::Finish:
            listener->onFinishLoading();
            break;
        case Event::Kind::Title:
            listener->onReceiveTitle(e.title, e.frameName);
            break;
        case Event::Kind::Call:
            listener->onCallback(e.name, int(e.values.size()), e.values.empty() ? nullptr : e.values.data());
            break;
        case Event::Kind::Cursor: {
            Webkin::HCURSOR cursor = reinterpret_cast<Webkin::HCURSOR>(intptr_t(e.cursor));
            listener->onChangeCursor(cursor);
            break;
        }
        }
        if (!destroyed) mEventOrigin.clear();
    }
}

void FakeWebView::loadURL(const std::string& url, const std::wstring& frameName,
                          const std::string& engineArg3, const std::string& engineArg4,
                          const std::string& postData, const std::string& boundary) {
    Log("loadURL " + url + " frame=" + Narrow(frameName) + " arg3=" + engineArg3 + " arg4=" + engineArg4 +
        " post=" + postData + " boundary=" + boundary);
}

void FakeWebView::loadHTML(const std::string& html, const std::wstring& frameName) {
    Log("loadHTML " + html + " frame=" + Narrow(frameName));
}

void FakeWebView::loadFile(const std::string& file, const std::wstring& frameName) {
    Log("loadFile " + file + " frame=" + Narrow(frameName));
}

void FakeWebView::goToHistoryOffset(int offset) {
    Log("goToHistoryOffset " + std::to_string(offset));
}

void FakeWebView::executeJavascript(const std::string& script, const std::wstring& frameName) {
    Log("executeJavascript " + script + " frame=" + Narrow(frameName));
}

bool FakeWebView::executeJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                            const std::string& origin) {
    auto found = frameOrigins.find(frameName);
    bool runs = found != frameOrigins.end() && found->second == origin;
    Log("executeJavascriptInOrigin " + script + " frame=" + Narrow(frameName) + " origin=" + origin +
        (runs ? " ran" : " refused"));
    return runs;
}

void FakeWebView::setProperty(const std::string& name, const Webkin::Engine::JSValue& value) {
    Log("setProperty " + name + " " + Describe(value));
}

void FakeWebView::setCallback(const std::string& name) {
    callbacks.push_back(name);
    Log("setCallback " + name);
}

void FakeWebView::render(uint8_t* destination, int rowSpan, int depth, Webkin::WebRect* extraRect,
                         Webkin::BackgroundInfo* background, Webkin::WebRect* opaqueRect) {
    Log("render " + std::to_string(rowSpan) + " " + std::to_string(depth) + (extraRect ? " extra" : "") +
        (background ? " background" : "") + (opaqueRect ? " opaque" : ""));
    dirty = false;
    if (!destination || depth != 4) return;
    const bool painted = pixels.size() == size_t(width) * size_t(height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(destination + size_t(y) * size_t(rowSpan));
        if (painted)
            std::memcpy(row, pixels.data() + size_t(y) * size_t(width), size_t(width) * sizeof(uint32_t));
        else
            std::fill_n(row, width, solidColor);
    }
}

void FakeWebView::setTransparent(bool value) {
    transparent = value;
    Log(std::string("setTransparent ") + (value ? "true" : "false"));
}

void FakeWebView::setRenderMode(int mode) {
    renderMode = mode;
    Log("setRenderMode " + std::to_string(mode));
}

void FakeWebView::injectMouseMove(int x, int y) {
    Log("mouseMove " + std::to_string(x) + " " + std::to_string(y));
}

void FakeWebView::injectMouseDown(Webkin::Engine::MouseButton button) {
    Log(std::string("mouseDown ") + ButtonText(button));
}

void FakeWebView::injectMouseUp(Webkin::Engine::MouseButton button) {
    Log(std::string("mouseUp ") + ButtonText(button));
}

void FakeWebView::injectMouseWheel(int notches) {
    Log("mouseWheel " + std::to_string(notches));
}

void FakeWebView::injectKeyboardEvent(Webkin::HWND, unsigned message, uint32_t wParam, int32_t lParam) {
    Log("key " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
}

void FakeWebView::cut() {
    Log("cut");
}

void FakeWebView::copy() {
    Log("copy");
}

void FakeWebView::paste() {
    Log("paste");
}

void FakeWebView::selectAll() {
    Log("selectAll");
}

void FakeWebView::deselectAll() {
    Log("deselectAll");
}

void FakeWebView::getContentAsText(std::wstring& text, int maxChars) {
    Log("getContentAsText " + std::to_string(maxChars));
    text = contentText.substr(0, size_t(std::max(maxChars, 0)));
}

void FakeWebView::zoomIn() {
    ++zoomSteps;
    Log("zoomIn");
}

void FakeWebView::zoomOut() {
    --zoomSteps;
    Log("zoomOut");
}

void FakeWebView::resetZoom() {
    zoomSteps = 0;
    Log("resetZoom");
}

void FakeWebView::resize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    Log("resize " + std::to_string(newWidth) + "x" + std::to_string(newHeight));
}

void FakeWebView::focus() {
    focused = true;
    Log("focus");
}

void FakeWebView::unfocus() {
    focused = false;
    Log("unfocus");
}

void FakeWebView::setListener(Webkin::Engine::WebViewListener* value) {
    listener = value;
    listenersSet.push_back(value);
}

void FakeWebView::destroy() {
    Log("destroy");
    destroyed = true;
    listener = nullptr;
    mEngine.views.erase(std::find(mEngine.views.begin(), mEngine.views.end(), this));
    if (mEngine.mDispatching) {
        mEngine.mGone.push_back(this);
    } else {
        delete this;
    }
}

} // namespace Sorvan::Test
