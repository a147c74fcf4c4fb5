#pragma once
#include "framework/widget/Dialog.h"

#include <cstdint>

namespace Sorvan {

class ButtonListener;
class ButtonWidget;

// The rank progress bar shown after a game whose rank rose (dialog 34). Its OK button (id 200)
// reports to the given listener, which closes the dialog. The bar's look comes with the game's
// screens.
class RankBarWidget : public Dialog {
public:
    static constexpr int kDialogId = 34;
    static constexpr int kOkButtonId = 200;

    RankBarWidget(int mode, int score, ButtonListener* okListener);

    int mMode;
    int mScore;
    ButtonWidget* mOkButton;
};

} // namespace Sorvan
