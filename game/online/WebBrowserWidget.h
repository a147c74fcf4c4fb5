#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

// The social widget's in-game browser, as far as the board reads it: whether its page is shown and
// loaded, its fade, and the capture of the screen behind the page. The page itself comes with the
// online service; offline it is never shown.
class WebBrowserWidget : public Widget {
public:
    virtual bool IsShown() const { return mVisible && mShown; }
    virtual void CaptureBackground() { ++mBackgroundCaptures; }

    bool mShown = false;
    bool mLoaded = false;
    CurvedVal mFadeCurve;
    int mBackgroundCaptures = 0;
};

} // namespace Sorvan
