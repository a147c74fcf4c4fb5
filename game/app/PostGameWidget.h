#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

class Board;

// The after-game screen, in its online or offline form. Its pages come with the game's screens.
class PostGameWidget : public Widget {
public:
    PostGameWidget(Board* board, bool online) : mBoard(board), mOnline(online) {}

    Board* mBoard;
    bool mOnline;
};

} // namespace Sorvan
