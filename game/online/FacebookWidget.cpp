#include "game/online/FacebookWidget.h"

#include "game/app/Quor3App.h"
#include "game/board/Board.h"
#include "game/online/WebBrowserWidget.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/widget/Dialog.h"

#include <cctype>
#include <cstring>

namespace Sorvan {

FacebookWidget::FacebookWidget() {
    mScreenFade.SetFixed(1.0);
    mMouseVisible = false;
}

void FacebookWidget::ButtonDepress(int id) {
    switch (id) {
    case 0:
        ShowLoginPage();
        break;
    case 100:
        mRequestedScreen = "MainMenu";
        break;
    case 101:
        mRequestedScreen = "PlayAgain";
        break;
    case 102:
        mRequestedScreen = "Quit";
        break;
    case 103:
        mRequestedScreen = "Badges";
        break;
    default:
        break;
    }
}

bool FacebookWidget::IsWebAddress(const std::string& url) {
    std::string scheme;
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    for (size_t i = 0; i < colon; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme != "http" && scheme != "https") return false;
    if (url.size() == colon + 3 || url[colon + 3] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string FacebookWidget::ServiceRoot() {
    if (!gQuor3App || gQuor3App->mWebRoot.empty()) return std::string();
    if (IsWebAddress(gQuor3App->mWebRoot)) return gQuor3App->mWebRoot;
    static std::string refused;
    if (refused != gQuor3App->mWebRoot) {
        refused = gQuor3App->mWebRoot;
        DebugPrint("WebRoot \"%s\" is not an http or https address; the game plays offline\r\n",
                   refused.c_str());
    }
    return std::string();
}

void FacebookWidget::ShowLoginPage() {
    if (ServiceRoot().empty()) {
        if (gQuor3App)
            gQuor3App->ShowDialog(0, true, L"Network Error",
                                  L"Unable to login to Facebook, the network is unavailable.", L"OK",
                                  Dialog::BUTTONS_FOOTER);
        mLoginState = 0;
        return;
    }
}

void FacebookWidget::ShowRecordsPage() {
    if (ServiceRoot().empty()) {
        mRecordsFailed = true;
        mLoginState = 0;
        return;
    }
}

std::string FacebookWidget::LocalPageURL(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : GetDiskPath(GetFullPath(path))) {
        // RFC 3986's path characters: unreserved, sub-delimiters, ":", "@" and the separator.
        const bool kept = std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@/", c);
        if (kept && c < 0x80 && c != 0) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

void FacebookWidget::ShowLocalPage(const std::string& path, const Rect& rect) {
    mLoginState = 0;
    const std::string url = LocalPageURL(path);
    DebugPrint("LoadURL: %s\r\n", url.c_str());
    mRequestedUrl = url;
    mLocalPageURL = url;
    if (!mBrowser) return;
    mBrowser->LoadURL(url, L"", "", "", "", "");
    mBrowser->Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
    mBrowser->SetVisible(true);
    mBrowser->mShown = true;
}

void FacebookWidget::DialogButtonDepress(int dialogId, int buttonId) {
    (void)dialogId, (void)buttonId;
}

void FacebookWidget::OnLoggedOut() {
    mSignedIn = false;
    mCoins = 0;
    mLoginState = 0;
    mGoldCoins = false;
    if (gQuor3App && gQuor3App->mBoard) mRequestedScreen = "MainMenu";
}

void FacebookWidget::Update() {
    Widget::Update();
    if (mRequestedScreen.empty() || !gQuor3App) return;
    std::string screen;
    screen.swap(mRequestedScreen);
    if (screen == "MainMenu") {
        if (Board* board = gQuor3App->mBoard) board->BackToMenu();
    } else if (screen == "PlayAgain") {
        gQuor3App->StartNewGame();
    } else if (screen == "Quit") {
        gQuor3App->QuitWithGoodbye();
    }
}

} // namespace Sorvan
