#pragma once
#include "game/app/Quor3Dialog.h"

namespace Sorvan {

// "Connecting to Facebook" with moving dots, opened by the main menu's PLAY while the log-in page
// still loads. It closes itself two updates after the log-in ends and presses PLAY again; another
// dialog above it, or its CANCEL (the game goes offline), closes it without starting a game.
class FacebookConnectingDialog : public Quor3Dialog {
public:
    FacebookConnectingDialog();

    void Update() override;
    void Draw(Graphics* g) override;
    int GetPreferredHeight(int width) override;

    // The text with one to three dots for the dialog's update count.
    static std::wstring TextAt(int updateCount);

    int mWaitUpdates = 0; // 1 while the log-in runs, then a count-down of one update

private:
    int TextBaseline() const;
};

} // namespace Sorvan
