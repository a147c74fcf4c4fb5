#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/Widget.h"
#include "game/board/Quor3ButtonListener.h"

namespace Sorvan {

class Board;
class Quor3DialogButton;

// The screen over a finished game: counts the game in the profile, opens the boost shop at the top and
// raises MAIN MENU (100), PLAY AGAIN (101) and BADGES (103) from below. Online the service's page lies
// between them; offline the local statistics page with a button (0) that connects. The buttons wait
// for the social widget's screen fade; the main menu and another game are carried out by it.
class PostGameWidget : public Widget, public Quor3ButtonListener {
public:
    static constexpr int kConnectId = 0;
    static constexpr int kMainMenuId = 100;
    static constexpr int kPlayAgainId = 101;
    static constexpr int kBadgesId = 103;
    static constexpr int kOnlineModeDialogId = 37;

    PostGameWidget(Board* board, bool online);
    ~PostGameWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonDepress(int id) override;

    Board* mBoard;
    bool mOnline;
    Quor3DialogButton* mMainMenuButton = nullptr;
    Quor3DialogButton* mPlayAgainButton = nullptr;
    Quor3DialogButton* mBadgesButton = nullptr;
    Widget* mStatsWidget = nullptr;              // offline only; the board fades it when leaving
    Quor3DialogButton* mConnectButton = nullptr; // offline only
    CurvedVal mButtonRise;                       // 1 below the screen, 0 at rest
};

} // namespace Sorvan
