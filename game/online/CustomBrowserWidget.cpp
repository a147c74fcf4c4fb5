#include "game/online/CustomBrowserWidget.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/online/FacebookWidget.h"
#include "game/online/OnlineHost.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

namespace {

constexpr int kShiftKey = 0x10, kControlKey = 0x11, kEscapeKey = 27, kDKey = 68;

bool KeyHeld(const WidgetManager* manager, int key) {
    return manager && manager->mKeyDown[key];
}

// A button of three cels (normal, over, down) with the hand cursor.
ButtonWidget* MakeCelButton(int id, ButtonListener* listener, Image* image) {
    auto* button = new ButtonWidget(id, listener);
    button->mDoFinger = true;
    if (image) {
        button->mButtonImage = image;
        button->mNormalRect = image->GetCelRect(0);
        button->mOverRect = image->GetCelRect(image->GetCelCount() > 1 ? 1 : 0);
        button->mDownRect = image->GetCelRect(image->GetCelCount() > 2 ? 2 : 0);
    }
    return button;
}

} // namespace

std::wstring EscapeJavaScriptString(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'\t':
            out += L"\\t";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'"':
        case L'\'':
        case L'\\':
            out += L'\\';
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

CustomBrowserWidget::CustomBrowserWidget(WebBrowserListener* listener) : WebBrowserWidget(listener) {
    mShowFade.SetFixed(1.0);
    mPageCurve.SetFixed(1.0);
    mClip = false;

    Image* back = IMAGE_BROWSER_BACKBTN;
    mBackButton = MakeCelButton(0, this, back);
    mBackButton->Resize(-ScaleForArtRes(TWEAK_INT(1, 10)), -ScaleForArtRes(TWEAK_INT(2, 10)),
                        back ? back->mWidth : 0, back ? back->mHeight : 0);
    AddWidget(mBackButton);

    Image* cancel = IMAGE_WAIT_CANCEL_BUTTON;
    mWaitCancelButton = MakeCelButton(1, this, cancel);
    mWaitCancelButton->Resize(0, 0, cancel ? cancel->GetCelWidth() : 0, cancel ? cancel->GetCelHeight() : 0);
    mWaitCancelButton->mOverAlphaFadeInSpeed = 0.1;
    mWaitCancelButton->mOverAlphaFadeOutSpeed = 0.05;
    mWaitCancelButton->SetVisible(false);
    AddWidget(mWaitCancelButton);
}

CustomBrowserWidget::~CustomBrowserWidget() {
    RemoveAllWidgets(true);
    mBackButton = mWaitCancelButton = nullptr;
}

// The views get their page-call names once both are made (FacebookWidget::CreateBrowserWidgets). One that
// could not bind the library then and gets its web view later gets them here: a view without them would
// never hear its pages' calls, and a log-in there could never complete.
void CustomBrowserWidget::Resize(int x, int y, int width, int height) {
    const bool hadView = view != nullptr;
    WebBrowserWidget::Resize(x, y, width, height);
    if (!hadView && view) RegisterPageCalls();
}

void CustomBrowserWidget::EnsureView() {
    if (view) return;
    CreateView();
    if (view) RegisterPageCalls();
}

void CustomBrowserWidget::LoadURL(const std::string& url, const std::wstring& frameName,
                                  const std::string& engineArg3, const std::string& engineArg4,
                                  const std::string& postData, const std::string& boundary) {
    EnsureView();
    WebBrowserWidget::LoadURL(url, frameName, engineArg3, engineArg4, postData, boundary);
}

void CustomBrowserWidget::RegisterPageCalls() {
    if (!GetWebApi() || !view) return;
    for (const std::string& name : PageCallNames())
        view->SetCallback(name);
}

void CustomBrowserWidget::SetVisible(bool visible) {
    Widget::SetVisible(visible);
    mShown = visible;
}

void CustomBrowserWidget::MouseEnter() {
    if (gSorvanAppBase) gSorvanAppBase->SetCursorKind(mCursorKind);
}

void CustomBrowserWidget::MouseDown(int x, int y, int button, int clickCount) {
    (void)x, (void)y, (void)clickCount;
    if (button != 0 || !view) return;
    view->InjectMouseDown(0);
    if (!gSorvanAppBase || gSorvanAppBase->mCursorNum != 3) view->DeselectAll();
}

double CustomBrowserWidget::GetPageAlpha() {
    return mShowFade.GetValue() * mPageCurve.GetValue();
}

double CustomBrowserWidget::GetWaitWheelAlpha() {
    return mShown ? mShowFade.GetValue() * mWaitWheelCurve.GetValue() : 0.0;
}

bool CustomBrowserWidget::IsPointVisible(int x, int y) {
    if (!mShown || GetPageAlpha() < 0.01) return false;
    return WebBrowserWidget::IsPointVisible(x, y);
}

void CustomBrowserWidget::KeyDown(int key) {
    Widget::KeyDown(key);
    if (!gSorvanAppBase || !gSorvanAppBase->mDebugKeysEnabled) return;
    if (key == kEscapeKey && KeyHeld(mWidgetManager, kShiftKey)) mCloseRequested = true;
    if (key == kDKey && KeyHeld(mWidgetManager, kControlKey)) {
        SetVisible(true);
        mShowFade.SetFixed(1.0);
        mPageCurve.SetFixed(1.0);
        mWaitWheelCurve.SetFixed(0);
    }
}

void CustomBrowserWidget::ButtonDepress(int id) {
    Quor3ButtonListener::ButtonDepress(id); // the release sound
    if (id == 0) {
        if (view) view->GoToHistoryOffset(-1);
        mBackButton->SetDisabled(true);
    } else if (id == 1) {
        mCloseRequested = true;
    }
}

void CustomBrowserWidget::Update() {
    if (!mSkipBrowserUpdate) WebBrowserWidget::Update();
    const FacebookWidget* social = GetOnlineHost().GetSocialWidget();
    if (mShown && mShowFade.GetValue() * mWaitWheelCurve.GetValue() == 1.0 && social &&
        social->mLoginState == FacebookWidget::kLoginPage) {
        if (mFullWaitUpdates == 1000) {
            mWaitCancelButton->SetVisible(true);
            mWaitCancelButton->Move((mWidth - mWaitCancelButton->mWidth) / 2,
                                    (mHeight - mWaitCancelButton->mHeight) / 2);
        } else {
            ++mFullWaitUpdates;
        }
    } else {
        mFullWaitUpdates = 0;
        mWaitCancelButton->SetVisible(false);
    }
}

void CustomBrowserWidget::Draw(Graphics* g) {
    if (!mVisible) {
        WebBrowserWidget::Draw(g);
        return;
    }
    g->SetColorizeImages(true);
    const double w = GetWaitWheelAlpha();
    const double p = mShown ? GetPageAlpha() : 0.0;
    if (w > 0) {
        int m = TWEAK_INT(5, 180);
        if (mDimUnderWheel) {
            g->SetColor(Color(255, 255, 255, static_cast<int>(TWEAK_INT(3, 220) * w)));
            g->FillRect(0, 0, mWidth, mHeight);
            m = TWEAK_INT(4, 100);
        }
        GetOnlineHost().DrawWaitWheel(g, mWidth / 2, mHeight / 2, mUpdateCnt, static_cast<int>(m * w));
    }
    if (mPageCurve.GetValue() > 0) {
        g->SetColor(Color(255, 255, 255, static_cast<int>(255 * p)));
        // The page's alpha is applied exactly, not through the 16-bit shortcut.
        gFastBlend16 = false;
        WebBrowserWidget::Draw(g);
        gFastBlend16 = true;
        const int borderAlpha = static_cast<int>(mBorderColor.mAlpha * p);
        if (borderAlpha > 0) {
            g->SetColor(Color(mBorderColor.mRed, mBorderColor.mGreen, mBorderColor.mBlue, borderAlpha));
            g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        }
    }
    g->SetColorizeImages(false);
}

void CustomBrowserWidget::FadeWaitWheelOut() {
    const double value = mWaitWheelCurve.GetValue();
    if (value <= 0) return;
    mWaitWheelCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(6, "b;0,1,0.02,1,~###  G~###       Y####"));
    mWaitWheelCurve.mValue1 = value;
}

void CustomBrowserWidget::FadePageIn() {
    const double value = mPageCurve.GetValue();
    if (value >= 1.0) return;
    mPageCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(7, "b;0,1,0.02,1,####        Z~### F~###"));
    mPageCurve.mValue0 = value;
}

SecondaryListener& GetSecondaryListener() {
    static SecondaryListener listener;
    return listener;
}

// A new view starts with no load in flight: the old view's load can never finish in it, and the queue
// would wait for it for ever (a request that was out is then sent again after its pause).
void SecondaryListener::BindView(CustomBrowserWidget* newView) {
    view = newView;
    finished = false;
    requestKind = 0;
    lastStatus = 0;
}

void SecondaryListener::BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) {
    (void)url, (void)frameName;
    if (view && view->mVisible && view->mPageCurve.GetValue() == 1.0 && waitWheelOnNavigate) {
        view->mWaitWheelCurve.SetFixed(1.0);
        view->mPageCurve.SetFixed(TWEAK_DOUBLE(8, 0.5));
    }
}

void SecondaryListener::BrowserBeginLoading(const std::string& url, const std::wstring& frameName,
                                            int statusCode, intptr_t engineData) {
    (void)url, (void)frameName, (void)engineData;
    lastStatus = statusCode;
}

void SecondaryListener::BrowserFinishLoading() {
    finished = true;
    if (!view) return;
    view->FadeWaitWheelOut();
    view->FadePageIn();
}

void SecondaryListener::BrowserClientCallback(const std::string& name,
                                              const std::vector<Webkin::JSArg>& args) {
    if (FacebookWidget* social = GetOnlineHost().GetSocialWidget())
        social->HandleBrowserClientCallback(1, name, args);
}

} // namespace Sorvan
