#pragma once
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class Board;
class WebBrowserWidget;

// The social-network widget as far as the board reads it: whether the player is signed in, the
// account's coins, boosts and best score, its browser, and the requests a game queues. The
// service, its pages and requests come with the online widget; until then the game is never signed
// in and the requests go nowhere.
class FacebookWidget : public Widget {
public:
    // Counts one use of an owned boost and queues a boosts-used request.
    virtual void QueueBoostUsed(int boost) { (void)boost; }
    // Queues a game-aborted request carrying the board's report.
    virtual void QueueGameAborted(Board* board) { (void)board; }
    // Builds and posts the score report of a finished board.
    virtual void ReportGameEnd(Board* board) { (void)board; }
    // The page covers the whole screen (its mode 2).
    bool CoversScreen() const { return mMode == 2; }

    bool mSignedIn = false;
    int mCoins = 0;
    bool mGoldCoins = false;
    int mBoostCounts[5] = {};
    int mBestScore = -1; // -1: the account has none
    int mMode = 0;
    WebBrowserWidget* mBrowser = nullptr;

    // Player profiles: what a change of player asks of the social widget. Offline there are no
    // browser views to rebuild and no sign-in to end.
    virtual void DestroyBrowserWidgets() {}
    virtual void CreateBrowserWidgets() {}
    virtual bool BrowserEngineExists() const { return false; }
    virtual void OnLoggedOut() {}
    virtual void ShowLoginPage() {}
    std::string mCookieFile;     // handed to the browser engine when it is first made
    std::string mWebCacheFolder; // likewise
    std::string mRequestedScreen;

    // Services: what the game's dialog answers and focus ask of the social widget. Offline there is
    // no report to post, no page to clear and no account to refresh.
    virtual void PostScoreReport() {}
    virtual void ClearMainView() {}
    virtual void QueueUpdateData() {}
    virtual void SendCoinBalance() {}
    // Its button listener's release; 101 is PLAY AGAIN.
    virtual void ButtonDepress(int id) { (void)id; }
};

} // namespace Sorvan
