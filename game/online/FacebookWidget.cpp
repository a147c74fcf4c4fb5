#include "game/online/FacebookWidget.h"

#include "game/app/Quor3App.h"
#include "game/board/Board.h"

namespace Sorvan {

FacebookWidget::FacebookWidget() {
    mScreenFade.SetFixed(1.0);
    mMouseVisible = false;
}

void FacebookWidget::ButtonDepress(int id) {
    switch (id) {
    case 0:
        ShowLoginPage();
        break;
    case 100:
        mRequestedScreen = "MainMenu";
        break;
    case 101:
        mRequestedScreen = "PlayAgain";
        break;
    case 102:
        mRequestedScreen = "Quit";
        break;
    case 103:
        mRequestedScreen = "Badges";
        break;
    default:
        break;
    }
}

void FacebookWidget::OnLoggedOut() {
    mSignedIn = false;
    mCoins = 0;
    mLoginState = 0;
    mGoldCoins = false;
    if (gQuor3App && gQuor3App->mBoard) mRequestedScreen = "MainMenu";
}

void FacebookWidget::Update() {
    Widget::Update();
    if (mRequestedScreen.empty() || !gQuor3App) return;
    std::string screen;
    screen.swap(mRequestedScreen);
    if (screen == "MainMenu") {
        if (Board* board = gQuor3App->mBoard) board->BackToMenu();
    } else if (screen == "PlayAgain") {
        gQuor3App->StartNewGame();
    } else if (screen == "Quit") {
        gQuor3App->QuitWithGoodbye();
    }
}

} // namespace Sorvan
