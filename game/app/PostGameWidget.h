#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

class Board;
class Quor3DialogButton;

// The after-game screen, in its online or offline form: MAIN MENU (100) and PLAY AGAIN (101), which
// the social widget answers. Its pages come with the game's screens.
class PostGameWidget : public Widget {
public:
    static constexpr int kMainMenuId = 100;
    static constexpr int kPlayAgainId = 101;

    PostGameWidget(Board* board, bool online);
    ~PostGameWidget() override;
    void Resize(int x, int y, int width, int height) override;

    Board* mBoard;
    bool mOnline;
    Quor3DialogButton* mMainMenuButton = nullptr;
    Quor3DialogButton* mPlayAgainButton = nullptr;
};

} // namespace Sorvan
