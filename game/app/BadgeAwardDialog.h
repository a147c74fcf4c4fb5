#pragma once
#include "game/app/Quor3Dialog.h"
#include "game/board/BoardHost.h"
#include "game/common/DialogIds.h"

namespace Sorvan {

class BadgeWidget;
class Board;

// The dialog around the badge grid (dialog 23). After a game (with a board) its OK waits, disabled,
// until every award has been presented; the post-game screen's BADGES opens it without a board as the
// showcase. Its one button closes it through the game's dialog answers; it takes no key of its own.
class BadgeAwardDialog : public Quor3Dialog {
public:
    static constexpr int kDialogId = kBadgeAwardDialog;

    explicit BadgeAwardDialog(Board* board);

    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;

    Board* mBoard;
    BadgeWidget* badgeWidget = nullptr; // a child
    bool mButtonHeld = false;           // the OK waits for the awards
};

} // namespace Sorvan
