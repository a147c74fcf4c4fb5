#pragma once
#include "framework/widget/Widget.h"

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
};

} // namespace Sorvan
