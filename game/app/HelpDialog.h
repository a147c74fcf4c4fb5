#pragma once
#include "framework/widget/Dialog.h"

namespace Sorvan {

// The "HOW TO PLAY" dialog (id 19); the board shows it during the start countdown of a first game.
// Its pages come with the help dialog itself.
class HelpDialog : public Dialog {
public:
    explicit HelpDialog(bool firstTime);

    bool mFirstTime;
};

} // namespace Sorvan
