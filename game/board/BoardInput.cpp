#include "framework/widget/AppDialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "game/board/BoardDrawUtil.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cstdlib>

namespace Sorvan {

namespace {

// Widget pixels of the current art resolution to art pixels of the 1200-pixel art.
int ToArt(int v) {
    return static_cast<int>(static_cast<float>(v) / ArtResRatioF());
}

void Select(Piece* gem) {
    gem->selected = true;
    gem->selectCurve.SetFixed(1.0);
}

void Deselect(Piece* gem) {
    if (!gem) return;
    gem->selected = false;
    gem->selectCurve.SetFixed(0);
}

void DeselectWithFade(Piece* gem) {
    gem->selected = false;
    gem->selectCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(568, "b+0,1,0.066667,1,~###         ~#@yd"));
}

enum Key {
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_A = 65,
    KEY_D = 68,
    KEY_S = 83,
    KEY_W = 87,
};

} // namespace

void Board::MouseDown(int x, int y, int button, int clicks) {
    (void)clicks;
    if (game->replaying) return;
    if (game->inputPaused || game->pauseTextFade > 0.5f) {
        game->inputPaused = false;
        return;
    }
    if (!game->CanAcceptMove()) return;
    highlightCol = highlightRow = -1;
    mouseDownX = x;
    mouseDownY = y;
    dragging = true;
    int ax = ToArt(x), ay = ToArt(y);
    int col = BoardGame::BoardColFromX(ax), row = BoardGame::BoardRowFromY(ay);
    Piece* sel = game->FindSelectedPiece();
    if (button != 0) {
        Deselect(sel);
        return;
    }
    Piece* p = game->FindPieceAtPoint(ax, ay);
    if (p == sel) return;
    if (!p && game->GetPieceAt(row, col)) {
        Deselect(sel);
        return;
    }
    if (p) col = p->col, row = p->row;
    if (sel) {
        if (!game->zaps.empty()) return;
        if (game->QueueSwap(sel, row, col)) return;
        Deselect(sel);
        if (p) Select(p);
        return;
    }
    if (!p) return;
    if (p->IsBoostButton()) {
        game->QueueSwap(p, p->row, p->col);
        return;
    }
    Select(p);
    GetBoardHost().PlaySample(GetBoardArt().soundSelect);
}

void Board::MouseUp(int x, int y) {
    (void)x, (void)y;
    dragging = false;
    Piece* sel = game->FindSelectedPiece();
    if (sel && sel->id == lastReleasedSelection && !game->IsPieceInSwap(sel, false)) {
        Deselect(sel);
        lastReleasedSelection = -1;
    } else {
        lastReleasedSelection = sel ? sel->id : -1;
    }
}

void Board::MouseDrag(int x, int y) {
    Piece* sel = game->FindSelectedPiece();
    if (!dragging || !sel) return;
    int dx = x - mouseDownX, dy = y - mouseDownY;
    if (std::abs(dx) < ScaleForArtRes(TWEAK_INT(566, 40)) &&
        std::abs(dy) < ScaleForArtRes(TWEAK_INT(567, 40)))
        return;
    int col = sel->col, row = sel->row;
    if (std::abs(dx) > std::abs(dy)) {
        if (dx > 0 && col < 7)
            ++col;
        else if (dx < 0 && col > 0)
            --col;
        else
            return;
    } else {
        if (dy > 0 && row < 7)
            ++row;
        else if (dy < 0 && row > 0)
            --row;
        else
            return;
    }
    game->QueueSwap(sel, row, col);
}

void Board::KeyDown(int key) {
    if (game->replaying) return;
    int dx = 0, dy = 0;
    bool arrow = false, act = false;
    switch (key) {
    case KEY_ESCAPE:
        if (!game->timeUp) ButtonDepress(1);
        return;
    case KEY_SPACE:
        if (Piece* sel = game->FindSelectedPiece())
            Deselect(sel);
        else
            act = true;
        break;
    case KEY_LEFT:
        dx = -1, arrow = true;
        break;
    case KEY_UP:
        dy = -1, arrow = true;
        break;
    case KEY_RIGHT:
        dx = 1, arrow = true;
        break;
    case KEY_DOWN:
        dy = 1, arrow = true;
        break;
    case KEY_A:
        dx = -1, act = true;
        break;
    case KEY_W:
        dy = -1, act = true;
        break;
    case KEY_D:
        dx = 1, act = true;
        break;
    case KEY_S:
        dy = 1, act = true;
        break;
    default:
        return;
    }
    if (game->timeUp || !game->CanAcceptMove()) return;
    bool cursorOn = highlightCol != -1;
    Piece* target = nullptr;
    if (act && !game->FindSelectedPiece()) {
        Piece* p;
        if (!cursorOn) {
            int mx = mWidgetManager ? mWidgetManager->mLastMouseX - mX : 0;
            int my = mWidgetManager ? mWidgetManager->mLastMouseY - mY : 0;
            p = game->FindPieceAtPoint(ToArt(mx), ToArt(my));
        } else {
            p = game->FindPieceAtPoint(kBoardLeft + kCellSize / 2 + kCellSize * highlightCol,
                                       kBoardTop + kCellSize / 2 + kCellSize * highlightRow);
        }
        if (p && p->IsBoostButton()) {
            if (cursorOn) target = p;
        } else if (p) {
            if (dx == 0 && dy == 0 && !cursorOn) return;
            if (!game->IsPieceInSwap(p, false)) Select(p);
        }
    }
    if (dx == 0 && dy == 0 && !target) return;
    Piece* q = target ? target : game->FindSelectedPiece();
    if (q) {
        Piece* n = game->GetPieceAt(q->row + dy, q->col + dx);
        if (game->IsPaused() || !n || !game->QueueSwap(q, q->row + dy, q->col + dx)) {
            DeselectWithFade(q);
            return;
        }
    }
    if (highlightCol == -1) {
        if (act) return;
        highlightCol = 3 + std::max(dx, 0);
        highlightRow = 3 + std::max(dy, 0);
    } else if (arrow) {
        highlightCol = std::clamp(highlightCol + dx, 0, 7);
        highlightRow = std::clamp(highlightRow + dy, 0, 7);
    }
}

void Board::KeyChar(wchar_t ch) {
    if (game->replaying || ch != L' ' || highlightCol != -1) return;
    if (game->GetTicksLeft() != 0 || game->inputPaused) game->inputPaused = !game->inputPaused;
}

void Board::ButtonDepress(int id) {
    PlayBoardSound(GetBoardArt().soundButtonRelease, 0, 1.0, 0);
    switch (id) {
    case 0:
        if (game->pauseFade == 0) game->ShowHint(true);
        break;
    case 1: {
        // The dialog sizes itself; its controls are laid out for that size.
        Dialog* dialog = GetBoardHost().CreateOptionsDialog();
        if (!dialog) break;
        GetBoardHost().OpenDialogAs(kOptionsDialog, dialog);
        OpenBoostShopIn(dialog, TWEAK_INT(577, -300));
        dialog->Move(ScaleForArtRes(kBoardCenterX) - dialog->mWidth / 2, ScaleForArtRes(TWEAK_INT(578, 400)));
        break;
    }
    case 2: {
        if (game->gameOverTicks != 0) break;
        AppDialog* d = GetBoardHost().ShowMessage(22, L"RESET", L"Abandon the current game and start over?",
                                                  L"", Dialog::BUTTONS_YES_NO);
        if (auto* dialog = dynamic_cast<Dialog*>(d)) {
            dialog->mDialogListener = this;
            dialog->Move(ScaleForArtRes(kBoardCenterX) - dialog->mWidth / 2,
                         ScaleForArtRes(TWEAK_INT(579, 500)));
            OpenBoostShopIn(dialog, TWEAK_INT(580, -300));
        }
        // The board's overlay goes below the question.
        if (d) GetBoardHost().PutOverlayBelowDialog(d);
        break;
    }
    default:
        break;
    }
}

void Board::OpenBoostShopIn(Widget* dialog, int y) {
    MemoryImage* bar = GetBoardArt().boostbarBkg;
    GetBoardHost().ShowBoostShop(dialog->mWidth / 2 - (bar ? bar->mWidth : 0) / 2, ScaleForArtRes(y), dialog,
                                 0);
}

void Board::SetButtonsDisabled(bool on) {
    buttonsDisabled = on;
    if (menuButton) menuButton->SetDisabled(on);
    LockHintButton(game->buttonLockTicks > 0);
}

// A hint asked for holds the hint button for a while; the buttons' own disabling outlasts the lock.
void Board::LockHintButton(bool locked) {
    if (hintButton) hintButton->SetDisabled(locked || buttonsDisabled);
}

void Board::BackToMenu() {
    // Without the main menu there is nothing to go back to (the application is going, or has not made
    // it yet).
    if (!GetBoardHost().HasMainMenu() || leaving) return;
    // The social widget's page (the results page after a game) fades out with the board and no longer
    // counts as shown, so the menu clears it once the board has gone and nothing covers the PLAY ball.
    // The results' buttons fade with it.
    if (GetBoardHost().HasSocialWidget()) {
        GetBoardHost().FadeOutSocialPage(TWEAK_CURVE(569, "b;0,1,0.04,1,~###         ~####"));
        if (GetBoardHost().HasPostGameStats(resultWidget))
            GetBoardHost().FadeOutPostGameStats(resultWidget,
                                                TWEAK_CURVE(570, "b;0,1,0.04,1,~###         ~####"));
        GetBoardHost().FadeOutPostGameButtons(TWEAK_CURVE(571, "b;0,1,0.04,1,~###         ~####"));
    }
    GetBoardHost().ShowMainMenu(TWEAK_CURVE(572, "b;0,1,0.006667,1,~###         ~####"),
                                TWEAK_CURVE(573, "b;0.17,1,0.006667,1,~###         ~#Q(j"));
    GetBoardHost().QueueMusicEvent("FadeOut", "", 0);
    GetBoardHost().QueueMusicEvent("Play", "MainMenu", 0);
    if (background) background->SetVisible(false);
    if (fadeCurve.GetValue() > 0)
        fadeCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(574, "b;0,1,0.02,1,~###         ~#EAC"));
    exitZoom.SetDefinitionRef(nullptr, TWEAK_CURVE(575, "b;1,1.2,0.02,1,####         ~~^bn"));
    // The shop beside the finished board fades with it and takes no more clicks.
    if (GetBoardHost().HasBoostShop())
        GetBoardHost().FadeOutBoostShop(TWEAK_CURVE(576, "b;0,1,0.04,1,~###         ~####"));
    PlayBoardSound(GetBoardArt().soundBackToMain, 0, 1.0, 0);
    leaving = true;
    SetButtonsDisabled(true);
}

void Board::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    Board* current = GetBoardHost().GetCurrentBoard();
    if (background && (!current || current == this)) {
        if (background->mParent) background->mParent->RemoveWidget(background);
        if (GetBoardHost().IsSharedBackground(background)) background = nullptr;
    }
    if (game->gameOverTicks == 0) SaveGame();
}

} // namespace Sorvan
