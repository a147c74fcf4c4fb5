#include "game/online/CustomBrowserWidget.h"

namespace Sorvan {

CustomBrowserWidget::CustomBrowserWidget(WebBrowserListener* listener) : WebBrowserWidget(listener) {
    mShowFade.SetFixed(1.0);
    mPageCurve.SetFixed(1.0);
}

CustomBrowserWidget::~CustomBrowserWidget() = default;

} // namespace Sorvan
