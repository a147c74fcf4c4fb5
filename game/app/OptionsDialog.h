#pragma once
#include "framework/widget/Dialog.h"

namespace Sorvan {

// The options dialog (id 21). The board opens its in-game form from the menu button; the settings it
// shows and the game's look come with the game's dialogs.
class OptionsDialog : public Dialog {
public:
    explicit OptionsDialog(bool inGame);

    // Carries out the change the player was asked to confirm (a restart for 3-D or the resolution).
    virtual void ConfirmPending() {}

    bool mInGame;
};

} // namespace Sorvan
