#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

// The social-network widget as far as the board reads it: whether the player is signed in, the
// account's coins and which coin picture to use. The service, its pages and requests come with the
// online widget; until then the game is never signed in.
class FacebookWidget : public Widget {
public:
    bool mSignedIn = false;
    int mCoins = 0;
    bool mGoldCoins = false;
};

} // namespace Sorvan
