#pragma once
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

// The social-network widget as far as the board reads it: whether the player is signed in, the
// account's coins and which coin picture to use. The service, its pages and requests come with the
// online widget; until then the game is never signed in.
class FacebookWidget : public Widget {
public:
    bool mSignedIn = false;
    int mCoins = 0;
    bool mGoldCoins = false;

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
