#pragma once
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"
#include "webkin/WebkinApi.h"

#include <cstdint>
#include <string>
#include <vector>

// The game's side of the browser bridge: the widget that shows one web view, the listener the social
// widget implements, and the binding of the bridge library. Without the library, or without a browser
// behind it, every browser widget stays empty and the game plays offline.
namespace Sorvan {

class MemoryImage;

// The page's events as the game takes them; every slot does nothing by default.
class WebBrowserListener {
public:
    virtual ~WebBrowserListener() = default;
    virtual bool BrowserAllowNavigation(const std::string& url, intptr_t engineData);
    virtual void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName);
    virtual void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                                     intptr_t engineData);
    virtual void BrowserFinishLoading();
    virtual void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args);
    virtual void BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName);
    virtual void BrowserEvent6(intptr_t engineData);
    virtual void BrowserChangeCursor(const Webkin::HCURSOR& cursor);
    virtual void BrowserEvent8(intptr_t engineData);
    virtual void BrowserEvent9(intptr_t engineData);
};

// Forwards the bridge's listener calls to a WebBrowserListener: page-call arguments become a vector
// and the cursor id becomes the shared system cursor of that id.
class WebBrowserWidgetListenerProxy final : public Webkin::IWebViewListener {
public:
    explicit WebBrowserWidgetListenerProxy(WebBrowserListener* target) : mTarget(target) {}
    bool BrowserAllowNavigation(const std::string& url, intptr_t engineData) override;
    void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) override;
    void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                             intptr_t engineData) override;
    void BrowserFinishLoading() override;
    void BrowserClientCallback(const std::string& name, int count, const Webkin::JSArg* args) override;
    void BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName) override;
    void BrowserEvent6(intptr_t engineData) override;
    void BrowserChangeCursor(Webkin::HCURSOR cursor) override;
    void BrowserEvent8(intptr_t engineData) override;
    void BrowserEvent9(intptr_t engineData) override;

    WebBrowserListener* mTarget; // not owned
};

// The engine's timing sections go to the game's profiler.
struct LocalPerfApi : Webkin::IWebPerfApi {
    void BeginSection(const char* name) override;
    void EndSection(const char* name) override;
};

// Page-call arguments read as a flag or as text.
bool JSArgToBool(const Webkin::JSArg& arg);
std::string JSArgToString(const Webkin::JSArg& arg);

// One web view drawn as an image: the page is rendered only when the view reports itself dirty, the
// first browser widget updated in a widget-manager update pumps the engine, and input goes to the page.
class WebBrowserWidget : public Widget {
public:
    explicit WebBrowserWidget(WebBrowserListener* listener = nullptr);
    ~WebBrowserWidget() override;

    // The framework's resize, then the view is made (binding the library first) or resized.
    void Resize(int x, int y, int width, int height) override;
    using Widget::Resize;
    void CreateView();
    void ReleaseView();
    void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData, const std::string& boundary);
    void SetOpaqueRect(const Rect& rect) { opaqueRect = rect; }
    void SetBackgroundImage(const std::string& name, const std::string& url, bool flag);
    // The whole widget tree drawn offscreen (without the dialogs' dimming), kept for pages that show
    // the game behind them.
    virtual void CaptureBackground();
    // The board's view of the page.
    virtual bool IsShown() const { return mVisible && mShown; }

    void Update() override;
    void Draw(Graphics* g) override;
    void SysColorChanged() override { MarkDirty(); }
    bool WantsFocus() override { return true; }
    void KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int notches) override;
    bool IsPointVisible(int x, int y) override;

    MemoryImage* renderImage = nullptr;
    Webkin::IWebView* view = nullptr;
    WebBrowserWidgetListenerProxy* listenerProxy = nullptr;
    std::vector<uint32_t> screenPixels;
    int screenWidth = 0, screenHeight = 0;
    std::vector<uint32_t> backgroundPixels;
    int backgroundWidth = 0, backgroundHeight = 0;
    std::string imageName, imageUrl;
    Rect opaqueRect{0, 0, 0, 0};
    bool transparent = true;
    bool historyKeys = false;
    bool renderDirty = false;
    bool imageFlag = false;

    // What the board reads: whether the page is shown and loaded.
    bool mShown = false;
    bool mLoaded = false;
    int mBackgroundCaptures = 0;

private:
    // The widget's rectangle cut out of the captured screen, clipped on all four sides.
    void CutBackgroundOut();
};

// Render mode 2 (on) or 0 (off) for every live view and for views made later.
void SetWebViewRenderMode(bool on);
// The render mode last set: true for 2.
bool GetWebViewRenderMode();

// The bound library object; null while unbound (offline).
Webkin::IWebApi* GetWebApi();

// Tests bind this export in place of the library file (null: the library file again); the next view
// binds anew.
void SetWebApiExportForTests(Webkin::CreateWebApiFunction createWebApi);
Webkin::CreateWebApiFunction GetWebApiExportForTests();

} // namespace Sorvan
