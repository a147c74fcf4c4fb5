#pragma once
// A scripted web engine behind Webkin's export, in-process: while one
// exists, WK_CreateWebApi builds its wrappers over it. Tests script what the
// game's listener receives (delivered at the next IWebApi::Update) and read
// back every call the wrappers made.

#include "tests/support/CallLog.h"
#include "webkin/WebEngine.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Sorvan::Test {

class FakeWebEngine;

class FakeWebView final : public Webkin::Engine::WebView {
public:
    FakeWebView(FakeWebEngine& engine, int width, int height, bool transparent);

    int index; // creation order, as it appears in the log ("view0 ...")
    // What the view was told.
    int width, height;
    bool transparent;
    int renderMode = 0;
    int zoomSteps = 0; // +1 per zoomIn, -1 per zoomOut, 0 after resetZoom
    bool focused = false;
    std::vector<std::string> callbacks;
    Webkin::Engine::WebViewListener* listener = nullptr;
    std::vector<Webkin::Engine::WebViewListener*> listenersSet; // every setListener argument, in order

    // What it gives back.
    bool dirty = false;
    uint32_t solidColor = 0;      // rendered when pixels is empty
    std::vector<uint32_t> pixels; // width * height, rendered as they are
    std::wstring contentText;
    std::deque<bool> allowAnswers; // the listener's answers to navigations, in order
    // Origins of the frames' current documents (empty name: the main frame),
    // for executeJavascriptInOrigin.
    std::map<std::wstring, std::string> frameOrigins;

    // Scripted events, delivered in order at the next update. `origin` is
    // what getEventOrigin answers during the event.
    void QueueAllowNavigation(const std::string& url, const std::string& origin = std::string());
    void QueueBeginNavigation(const std::string& url, const std::wstring& frameName,
                              const std::string& origin = std::string());
    void QueueBeginLoading(const std::string& url, const std::wstring& frameName, int status,
                           const std::string& origin = std::string());
    void QueueFinishLoading(const std::string& origin = std::string());
    void QueueTitle(const std::wstring& title, const std::wstring& frameName,
                    const std::string& origin = std::string());
    void QueuePageCall(const std::string& name, const std::vector<Webkin::Engine::JSValue>& values,
                       const std::string& origin = std::string());
    void QueueCursor(int cursorId, const std::string& origin = std::string());

    // The seam.
    void loadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData,
                 const std::string& boundary) override;
    void loadHTML(const std::string& html, const std::wstring& frameName) override;
    void loadFile(const std::string& file, const std::wstring& frameName) override;
    void goToHistoryOffset(int offset) override;
    void executeJavascript(const std::string& script, const std::wstring& frameName) override;
    bool executeJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                   const std::string& origin) override;
    std::string getEventOrigin() override { return mEventOrigin; }
    void setProperty(const std::string& name, const Webkin::Engine::JSValue& value) override;
    void setCallback(const std::string& name) override;
    bool isDirty() override { return dirty; }
    void render(uint8_t* destination, int rowSpan, int depth, Webkin::WebRect* extraRect,
                Webkin::BackgroundInfo* background, Webkin::WebRect* opaqueRect) override;
    void setTransparent(bool value) override;
    void setRenderMode(int mode) override;
    void injectMouseMove(int x, int y) override;
    void injectMouseDown(Webkin::Engine::MouseButton button) override;
    void injectMouseUp(Webkin::Engine::MouseButton button) override;
    void injectMouseWheel(int notches) override;
    void injectKeyboardEvent(Webkin::HWND window, unsigned message, uint32_t wParam, int32_t lParam) override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void deselectAll() override;
    void getContentAsText(std::wstring& text, int maxChars) override;
    void zoomIn() override;
    void zoomOut() override;
    void resetZoom() override;
    void resize(int newWidth, int newHeight) override;
    void focus() override;
    void unfocus() override;
    void setListener(Webkin::Engine::WebViewListener* value) override;
    void destroy() override;

    // From the engine's update; false once the view went away meanwhile.
    void Deliver();
    bool destroyed = false;

private:
    struct Event {
        enum class Kind {
            Allow,
            BeginNavigation,
            BeginLoading,
            Finish,
            Title,
            Call,
            Cursor
        } kind = Kind::Allow;
        std::string url;
        std::wstring frameName;
        int status = 0;
        std::wstring title;
        std::string name;
        std::vector<Webkin::Engine::JSValue> values;
        int cursor = 0;
        std::string origin;
    };
    void Log(const std::string& entry);

    FakeWebEngine& mEngine;
    std::deque<Event> mEvents;
    std::string mEventOrigin;
};

class FakeWebEngine : public Webkin::Engine::WebCoreFactory {
public:
    FakeWebEngine();  // puts itself behind the export
    ~FakeWebEngine(); // the real engine again; deletes the fake core

    // Every call on the engine and its views, in order ("update",
    // "reInit cookies.json cache", "view0 loadURL http://a/ frame= post=... boundary=...").
    CallLog log;
    bool refuseEngine = false; // the engine cannot be made
    bool refuseViews = false;  // createWebView answers null
    int enginesMade = 0;
    int logLevel = 0;
    std::wstring cookieFile, cacheFolder; // the latest paths
    Webkin::Engine::WebPerfApi* perfApi = nullptr;
    std::string baseDirectory;

    std::vector<FakeWebView*> views; // alive, in creation order
    int viewsMade = 0;

    Webkin::Engine::WebCore* createWebCore(int logLevel, bool enablePlugins, int pixelFormat,
                                           const std::wstring& cookieFile, const std::wstring& cacheFolder,
                                           Webkin::Engine::WebPerfApi* perfApi) override;

private:
    friend class FakeWebView;
    friend class FakeWebCore;
    bool mDispatching = false;
    std::vector<FakeWebView*> mGone;
};

} // namespace Sorvan::Test
