#pragma once
// The seam between the library's wrapper classes and a web engine: the
// engine's own operations, by the engine's own names. The library puts
// headless Chromium behind it (ChromiumCore); tests put a scripted fake.

#include "webkin/WebkinApi.h"

#include <cstdint>
#include <string>

namespace Webkin::Engine {

// A JavaScript value as the engine hands it over.
class JSValue {
public:
    JSValue() = default;
    explicit JSValue(bool value) : mKind(Kind::Boolean), mInt(value ? 1 : 0) {}
    explicit JSValue(int value) : mKind(Kind::Integer), mInt(value) {}
    explicit JSValue(double value) : mKind(Kind::Double), mDouble(value) {}
    explicit JSValue(const std::string& value) : mKind(Kind::String), mString(value) {}

    bool isBoolean() const { return mKind == Kind::Boolean; }
    bool isInteger() const { return mKind == Kind::Integer; }
    bool isDouble() const { return mKind == Kind::Double; }
    bool isString() const { return mKind == Kind::String; }
    bool toBoolean() const { return mInt != 0; }
    int toInteger() const { return mInt; }
    double toDouble() const { return mKind == Kind::Double ? mDouble : double(mInt); }
    const std::string& toString() const { return mString; }

private:
    enum class Kind { Null, Boolean, Integer, Double, String };
    Kind mKind = Kind::Null;
    int mInt = 0;
    double mDouble = 0;
    std::string mString;
};

enum class MouseButton { Left = 0, Middle = 1, Right = 2 };

// The engine's listener: the game's IWebViewListener slots, except that
// page calls carry engine values and the cursor comes by reference.
class WebViewListener {
public:
    virtual bool onAllowNavigation(const std::string& url, intptr_t engineData) = 0;
    virtual void onBeginNavigation(const std::string& url, const std::wstring& frameName) = 0;
    virtual void onBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                                intptr_t engineData) = 0;
    virtual void onFinishLoading() = 0;
    virtual void onCallback(const std::string& name, int count, const JSValue* values) = 0;
    virtual void onReceiveTitle(const std::wstring& title, const std::wstring& frameName) = 0;
    virtual void onEvent6(intptr_t engineData) = 0;
    virtual void onChangeCursor(const HCURSOR& cursor) = 0;
    virtual void onEvent8(intptr_t engineData) = 0;
    virtual void onEvent9(intptr_t engineData) = 0;

protected:
    ~WebViewListener() = default;
};

class WebPerfApi {
public:
    virtual void beginSection(const char* name) = 0;
    virtual void endSection(const char* name) = 0;

protected:
    ~WebPerfApi() = default;
};

class WebView {
public:
    virtual void loadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                         const std::string& engineArg4, const std::string& postData,
                         const std::string& boundary) = 0;
    virtual void loadHTML(const std::string& html, const std::wstring& frameName) = 0;
    virtual void loadFile(const std::string& file, const std::wstring& frameName) = 0;
    virtual void goToHistoryOffset(int offset) = 0;
    virtual void executeJavascript(const std::string& script, const std::wstring& frameName) = 0;
    virtual bool executeJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                           const std::string& origin) = 0;
    virtual std::string getEventOrigin() = 0;
    virtual void setProperty(const std::string& name, const JSValue& value) = 0;
    virtual void setCallback(const std::string& name) = 0;
    virtual bool isDirty() = 0;
    virtual void render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect,
                        BackgroundInfo* background, WebRect* opaqueRect) = 0;
    virtual void setTransparent(bool transparent) = 0;
    virtual void setRenderMode(int mode) = 0;
    virtual void injectMouseMove(int x, int y) = 0;
    virtual void injectMouseDown(MouseButton button) = 0;
    virtual void injectMouseUp(MouseButton button) = 0;
    virtual void injectMouseWheel(int notches) = 0;
    virtual void injectKeyboardEvent(HWND window, unsigned message, uint32_t wParam, int32_t lParam) = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;
    virtual void deselectAll() = 0;
    virtual void getContentAsText(std::wstring& text, int maxChars) = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void resetZoom() = 0;
    virtual void resize(int width, int height) = 0;
    virtual void focus() = 0;
    virtual void unfocus() = 0;
    // Null detaches; events for a detached or destroyed view are dropped.
    virtual void setListener(WebViewListener* listener) = 0;
    // Ends the view; the object may go away with it.
    virtual void destroy() = 0;

protected:
    ~WebView() = default;
};

// One per process, never destroyed while the library is in use.
class WebCore {
public:
    virtual ~WebCore() = default;
    virtual void reInit(const std::wstring& cookieFile, const std::wstring& cacheFolder) = 0;
    virtual void update() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual WebView* createWebView(int width, int height, bool transparent, bool engineOption,
                                   int engineValue) = 0;
    virtual void setBaseDirectory(const std::string& folder) = 0;
    virtual const std::string& getBaseDirectory() = 0;
    virtual void setCustomResponsePage(int statusCode, const std::string& fileName) = 0;
    // Writes what the player's cookie file should keep (an IWebApi ends).
    virtual void saveCookies() = 0;
};

// Makes the process-wide engine; null when none can be made here.
class WebCoreFactory {
public:
    virtual WebCore* createWebCore(int logLevel, bool enablePlugins, int pixelFormat,
                                   const std::wstring& cookieFile, const std::wstring& cacheFolder,
                                   WebPerfApi* perfApi) = 0;

protected:
    ~WebCoreFactory() = default;
};

// Tests put their own engine behind the export: from now on the export uses
// `factory` (null: headless Chromium again) and forgets the engine it made
// before, deleting it. Only call it while no view or IWebApi is alive.
void SetWebCoreFactory(WebCoreFactory* factory);

} // namespace Webkin::Engine
