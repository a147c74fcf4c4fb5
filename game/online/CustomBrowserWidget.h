#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/graphics/Color.h"
#include "game/app/Quor3ButtonListener.h"
#include "game/online/WebBrowserWidget.h"

namespace Sorvan {

class ButtonWidget;

// A browser view of the social-network widget: the page with its fades, a wait wheel over a loading
// page, a back button and a wait-cancel button, a border, the cursor the page wants and a close
// request for the widget's update.
class CustomBrowserWidget : public WebBrowserWidget, public Quor3ButtonListener {
public:
    explicit CustomBrowserWidget(WebBrowserListener* listener);
    ~CustomBrowserWidget() override;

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
    CustomBrowserWidget* view = nullptr;
    bool waitWheelOnNavigate = true;
    bool finished = false;
    int requestKind = 0; // 0 none, 13 precache, 15-19 the queue's kinds
    int lastStatus = 0;
};

} // namespace Sorvan
