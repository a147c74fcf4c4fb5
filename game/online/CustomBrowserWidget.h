#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Color.h"
#include "game/board/Quor3ButtonListener.h"
#include "game/online/WebBrowserWidget.h"

#include <string>
#include <vector>

namespace Sorvan {

class ButtonWidget;

// A browser view of the social-network widget: the page with its fades, a wait wheel over a loading
// page, a back button and a wait-cancel button, a border, the cursor the page wants and a close
// request for the widget's update.
class CustomBrowserWidget : public WebBrowserWidget, public Quor3ButtonListener {
public:
    explicit CustomBrowserWidget(WebBrowserListener* listener);
    ~CustomBrowserWidget() override;

    // The browser widget's resize. A view that could not bind the library when it was made and takes
    // its web view later gets the page-call names here: without them its pages could never reach the game.
    void Resize(int x, int y, int width, int height) override;
    using WebBrowserWidget::Resize;
    // Makes the web view at the current size when there is none yet (the library could not be bound
    // when the view was made), with its page-call names.
    void EnsureView();
    // Loads in this view, making its web view first when it has none.
    void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData, const std::string& boundary);
    // The 35 page-call names, in order, when the library is bound and the view has a web view.
    void RegisterPageCalls();
    void Update() override;
    void Draw(Graphics* g) override;
    void SetVisible(bool visible) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    using WebBrowserWidget::MouseDown;
    bool IsPointVisible(int x, int y) override;
    void ButtonDepress(int id) override;

    // The page's alpha: the show fade times the page curve.
    double GetPageAlpha();
    // The wait wheel's alpha while shown, else 0.
    double GetWaitWheelAlpha();
    // The wait wheel fades out from where it stands; the page fades in from where it stands.
    void FadeWaitWheelOut();
    void FadePageIn();

    bool mSkipBrowserUpdate = false;
    int mCursorKind = 0; // 0 pointer, 1 hand, 3 text
    bool mCloseRequested = false;
    CurvedVal mShowFade;
    CurvedVal mPageCurve;
    CurvedVal mWaitWheelCurve;
    ButtonWidget* mBackButton = nullptr;       // id 0, a child
    ButtonWidget* mWaitCancelButton = nullptr; // id 1, a child, hidden at first
    int mFullWaitUpdates = 0;
    Color mBorderColor{0, 0, 0, 255};
    bool mDimUnderWheel = false;
};

// The hidden view's listener: one instance for the program's life. It records how the load in
// flight ended and hands every page call to the widget as coming from the secondary view.
class SecondaryListener : public WebBrowserListener {
public:
    void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) override;
    void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                             intptr_t engineData) override;
    void BrowserFinishLoading() override;
    void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) override;
    // Takes on a new hidden view (or none): the load its record told of went with the old one.
    void BindView(CustomBrowserWidget* newView);

    CustomBrowserWidget* view = nullptr;
    bool waitWheelOnNavigate = true;
    bool finished = false;
    int requestKind = 0; // 0 none, 13 precache, 15-19 the queue's kinds
    int lastStatus = 0;
};

// The one listener of the hidden view.
SecondaryListener& GetSecondaryListener();

// The 35 names the pages may call, in the order they are registered on each view.
const std::vector<std::string>& PageCallNames();

// Text made safe for a double- or single-quoted script string: tab, newline and carriage return as
// escapes, quotes and backslashes behind a backslash.
std::wstring EscapeJavaScriptString(const std::wstring& text);

} // namespace Sorvan
