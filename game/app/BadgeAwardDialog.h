#pragma once
#include "framework/widget/Dialog.h"

namespace Sorvan {

class Board;

// The dialog that presents the badges a game awarded (dialog 23); its own button closes it. Its
// pages come with the badge screens.
class BadgeAwardDialog : public Dialog {
public:
    static constexpr int kDialogId = 23;

    explicit BadgeAwardDialog(Board* board);
    void ButtonDepress(int id) override;

    Board* mBoard;
};

} // namespace Sorvan
