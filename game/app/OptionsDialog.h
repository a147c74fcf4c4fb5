#pragma once
#include "framework/widget/Dialog.h"

namespace Sorvan {

// The options dialog (id 21). The board opens its in-game form from the menu button; the settings it
// shows and the game's look come with the game's dialogs.
class OptionsDialog : public Dialog {
public:
    explicit OptionsDialog(bool inGame);

    bool mInGame;
};

} // namespace Sorvan
