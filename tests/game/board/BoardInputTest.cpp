#include "framework/widget/WidgetManager.h"
#include "game/app/HintDialog.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <memory>

namespace Sorvan::Test {

namespace {

// No line anywhere and a single move: the white at row 0, column 2 swapped right lines up three reds.
const std::vector<std::string> kOneMove = {
    "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
};

enum { LEFT = 1, RIGHT = -1 };

// The board at art 600 in the application's widget manager, with the keyboard focus; input goes
// through the manager as the window delivers it.
class BoardInput : public ::testing::Test {
protected:
    BoardInput() {
        playbackSpeed = 1.0f;
        app.mArtRes = 600;
        app.mWidth = 800;
        app.mHeight = 600;
        GetBoardArt().soundSelect = 71;
        GetBoardArt().soundButtonRelease = 72;
        GetBoardArt().soundBackToMain = 73;
        SeedRand(7);
        board = new BotBoard();
        board->Resize(0, 0, 800, 600);
        board->game->tipsSeenMask = ~0u;
        manager()->AddWidget(board);
        manager()->SetFocus(board);
        gQuor3App->mBoard = board;
        SetBoardPicture(*board->game, kOneMove);
    }
    ~BoardInput() override {
        board->game->gameOverTicks = 1; // no saved game from a test
        manager()->RemoveWidget(board);
        gQuor3App->mBoard = nullptr;
        delete board;
        GetBoardArt() = BoardArt();
    }
    WidgetManager* manager() { return app.mWidgetManager; }
    // The widget position of a cell's centre at art 600.
    static int X(int col) { return (524 + 128 * col + 64) / 2; }
    static int Y(int row) { return (75 + 128 * row + 64) / 2; }
    void Click(int col, int row, int code = LEFT) {
        manager()->MouseDown(X(col), Y(row), code);
        manager()->MouseUp(X(col), Y(row), code);
    }
    void Drag(int col, int row, int dx, int dy) {
        manager()->MouseDown(X(col), Y(row), LEFT);
        manager()->MouseMove(X(col) + dx, Y(row) + dy);
        manager()->MouseUp(X(col) + dx, Y(row) + dy, LEFT);
    }
    Piece* At(int col, int row) { return board->game->GetPieceAt(row, col); }
    // (piece id, row, col) of every queued swap.
    std::vector<std::array<int, 3>> Queued() {
        std::vector<std::array<int, 3>> out;
        for (const QueuedSwap& q : board->game->swapQueue)
            out.push_back({q.pieceId, q.row, q.col});
        return out;
    }
    std::vector<int> SwapKinds() {
        std::vector<int> kinds;
        for (const auto& c : CommandsOf(SplitCommandStream(board->game->commandStream), 1))
            kinds.push_back(c.args[0]);
        return kinds;
    }
    void Settle() {
        for (int i = 0; i < 300; ++i)
            board->Update();
    }

    TestGameApp app;
    BotBoard* board = nullptr;
};

TEST_F(BoardInput, ADragPastTwentyPixelsAtArt600AsksForASwapItsWay) {
    const struct {
        int dx, dy;
        int toCol, toRow; // -1: nothing asked
    } cases[] = {{19, 19, -1, -1}, {20, 5, 3, 0},   {20, 20, 2, 1},
                 {-5, 30, 2, 1},   {-30, 10, 1, 0}, {0, -40, -1, -1}};
    for (const auto& c : cases) {
        board->game->swapQueue.clear();
        Drag(2, 0, c.dx, c.dy);
        if (c.toCol < 0) {
            EXPECT_TRUE(Queued().empty()) << c.dx << "," << c.dy;
        } else {
            EXPECT_EQ(Queued(), (std::vector<std::array<int, 3>>{{At(2, 0)->id, c.toRow, c.toCol}}))
                << c.dx << "," << c.dy;
        }
        Piece* sel = board->game->FindSelectedPiece();
        if (sel) sel->selected = false;
        board->lastReleasedSelection = -1;
    }
}

TEST_F(BoardInput, ADragThatMakesALineSwaps) {
    Drag(2, 0, 25, 0);
    Settle();
    EXPECT_EQ(SwapKinds(), (std::vector<int>{0, 2}));
    EXPECT_GT(board->game->score, 0);
}

TEST_F(BoardInput, AClickThenAClickOnTheNeighbourSwaps) {
    Piece* a = At(2, 0);
    Click(2, 0);
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(app.CountSound(71), 0); // the select sound goes through the application's sample player
    Click(3, 0);
    EXPECT_EQ(Queued(), (std::vector<std::array<int, 3>>{{a->id, 0, 3}}));
    Settle();
    EXPECT_EQ(SwapKinds(), (std::vector<int>{0, 2}));
}

TEST_F(BoardInput, SwapsThatMakeNoLineBounceBackWithNothingSelected) {
    Piece* a = At(5, 5);
    Piece* b = At(6, 5);
    Click(5, 5);
    Click(6, 5);
    Settle();
    EXPECT_EQ(SwapKinds(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(At(5, 5), a);
    EXPECT_EQ(At(6, 5), b);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);

    board->game->commandStream.Clear();
    Drag(5, 5, 0, 30);
    Settle();
    EXPECT_EQ(SwapKinds(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(At(5, 5), a);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);
}

TEST_F(BoardInput, TheLastColumnCannotBeDraggedOffTheBoard) {
    Drag(7, 3, 40, 0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(At(7, 3)->selected);
}

TEST_F(BoardInput, ASecondReleaseOnTheSelectedGemDeselectsIt) {
    Piece* a = At(4, 4);
    Click(4, 4);
    EXPECT_TRUE(a->selected);
    manager()->MouseDown(X(4), Y(4), LEFT);
    EXPECT_TRUE(a->selected); // the press keeps it
    manager()->MouseUp(X(4), Y(4), LEFT);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(board->lastReleasedSelection, -1);
}

TEST_F(BoardInput, AClickOnACellWhoseGemIsFallingDeselects) {
    Click(1, 1);
    ASSERT_TRUE(At(1, 1)->selected);
    At(4, 4)->y -= 60; // still falling into its cell
    manager()->MouseDown(X(4), Y(4) + 25, LEFT);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(BoardInput, ARightClickOnlyDeselects) {
    Click(2, 0);
    Click(3, 0, RIGHT);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(BoardInput, WhilePausedTheFirstClickOnlyUnpauses) {
    board->game->inputPaused = true;
    Click(2, 0);
    EXPECT_FALSE(board->game->inputPaused);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);
    board->game->pauseTextFade = 0.6f;
    Click(2, 0);
    EXPECT_EQ(board->game->FindSelectedPiece(), nullptr);
    board->game->pauseTextFade = 0.5f;
    Click(2, 0);
    EXPECT_NE(board->game->FindSelectedPiece(), nullptr);
}

TEST_F(BoardInput, ArrowsPlaceTheCursorOnACentreCellAndMoveItToTheEdges) {
    const struct { int key, col, row; } first[] = {{39, 4, 3}, {37, 3, 3}, {38, 3, 3}, {40, 3, 4}};
    for (const auto& c : first) {
        board->highlightCol = board->highlightRow = -1;
        manager()->KeyDown(c.key);
        EXPECT_EQ(board->highlightCol, c.col) << c.key;
        EXPECT_EQ(board->highlightRow, c.row) << c.key;
    }
    for (int i = 0; i < 10; ++i)
        manager()->KeyDown(39);
    EXPECT_EQ(board->highlightCol, 7);
    for (int i = 0; i < 10; ++i)
        manager()->KeyDown(38);
    EXPECT_EQ(board->highlightRow, 0);
    // Space selects the gem under the cursor; an arrow then swaps it; a click turns the cursor off.
    board->highlightCol = 2, board->highlightRow = 0;
    manager()->KeyDown(32);
    EXPECT_TRUE(At(2, 0)->selected);
    manager()->KeyDown(39);
    EXPECT_EQ(Queued(), (std::vector<std::array<int, 3>>{{At(2, 0)->id, 0, 3}}));
    Click(6, 6);
    EXPECT_EQ(board->highlightCol, -1);
}

TEST_F(BoardInput, SpacePausesOnlyWithTheCursorOffAndTimeLeft) {
    manager()->KeyChar(L' ');
    EXPECT_TRUE(board->game->inputPaused);
    manager()->KeyChar(L' ');
    EXPECT_FALSE(board->game->inputPaused);
    board->game->activeTicks = 60 * 100 + 250; // no time left: Space only unpauses
    manager()->KeyChar(L' ');
    EXPECT_FALSE(board->game->inputPaused);
    board->game->inputPaused = true;
    manager()->KeyChar(L' ');
    EXPECT_FALSE(board->game->inputPaused);
    board->game->activeTicks = 0;
    board->highlightCol = board->highlightRow = 3;
    manager()->KeyChar(L' ');
    EXPECT_FALSE(board->game->inputPaused);
}

TEST_F(BoardInput, WasdSwapsTheGemUnderThePointerAndFadesARefusal) {
    manager()->MouseMove(X(2), Y(0));
    manager()->KeyDown('D');
    EXPECT_EQ(Queued(), (std::vector<std::array<int, 3>>{{At(2, 0)->id, 0, 3}}));
    EXPECT_EQ(board->highlightCol, -1); // the cursor stays off
    board->game->swapQueue.clear();
    At(2, 0)->selected = false;
    manager()->KeyDown('W'); // off the top: refused, the gem fades out of selection
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(At(2, 0)->selected);
    EXPECT_EQ(At(2, 0)->selectCurve.mCurveType, CurvedVal::CURVE_DEFINITION);
}

TEST_F(BoardInput, EscapeOpensTheOptionsExceptDuringTimeUp) {
    board->game->timeUp = true;
    manager()->KeyDown(27);
    EXPECT_EQ(app.GetDialog(21), nullptr);
    EXPECT_EQ(app.CountSound(72), 0);
    board->game->timeUp = false;
    manager()->KeyDown(27);
    ASSERT_NE(app.GetDialog(21), nullptr);
    EXPECT_EQ(app.CountSound(72), 1);
    // The dialog keeps the in-game size it lays its controls out for (900 x 680 at art 1200), so its
    // buttons stand inside it.
    auto* options = dynamic_cast<Widget*>(app.GetDialog(21)->GetDialogWidget());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Point(options->mWidth, options->mHeight), Point(ScaleForArtRes(900), ScaleForArtRes(680)));
    for (Widget* child : options->mWidgets)
        EXPECT_LE(child->mY + child->mHeight, options->mHeight);
    app.KillDialog(21);
}

TEST_F(BoardInput, TheHintButtonWaitsForAnUndimmedBoardAndResetForARunningGame) {
    board->game->pauseFade = 0.01f;
    board->ButtonDepress(0);
    EXPECT_EQ(board->game->buttonLockTicks, 0);
    board->game->pauseFade = 0;
    board->ButtonDepress(0);
    EXPECT_GT(board->game->buttonLockTicks, 0);
    EXPECT_EQ(app.CountSound(72), 2);

    board->game->gameOverTicks = 1;
    board->ButtonDepress(2);
    EXPECT_EQ(app.GetDialog(22), nullptr);
    board->game->gameOverTicks = 0;
    board->ButtonDepress(2);
    ASSERT_NE(app.GetDialog(22), nullptr);
    board->DialogButtonDepress(22, 1001);
    EXPECT_EQ(app.GetDialog(22), nullptr);
}

TEST_F(BoardInput, DisableHintsDropsEveryTipAndMarksEveryKindShown) {
    board->game->tipsSeenMask = 0;
    app.profile.tipFlags = 0;
    board->game->tipQueue.resize(2);
    auto* dialog = new HintDialog(L"TIP", L"text");
    dialog->mDisableHints = true;
    app.AddDialog(18, dialog);
    board->DialogButtonDepress(18, 1000);
    EXPECT_TRUE(board->game->tipQueue.empty());
    EXPECT_EQ(board->game->tipsSeenMask, ~1u);
    EXPECT_EQ(app.profile.tipFlags, ~1u);
    EXPECT_EQ(app.GetDialog(18), nullptr);
}

TEST_F(BoardInput, LeavingForTheMenuHappensOnce) {
    ScopedMainMenu menu(app);
    board->BackToMenu();
    EXPECT_TRUE(board->leaving);
    EXPECT_TRUE(board->buttonsDisabled);
    EXPECT_EQ(app.music, (std::vector<std::string>{"FadeOut", "Play"}));
    EXPECT_EQ(app.CountSound(73), 1);
    board->BackToMenu();
    EXPECT_EQ(app.music.size(), 2u);
    EXPECT_EQ(app.CountSound(73), 1);
}

// Without the main menu (the application has let it go) there is nothing to leave for: nothing fades,
// plays or changes.
TEST_F(BoardInput, NothingLeavesWithoutAMainMenu) {
    ASSERT_EQ(app.mMainMenu, nullptr);
    app.social.mPostGameFade.SetFixed(1.0);
    board->BackToMenu();
    EXPECT_FALSE(board->leaving);
    EXPECT_FALSE(board->buttonsDisabled);
    EXPECT_TRUE(app.music.empty());
    EXPECT_EQ(app.CountSound(73), 0);
    EXPECT_FALSE(board->exitZoom.IsActive());
    app.mUpdateCount += 25;
    EXPECT_EQ(app.social.mPostGameFade.GetValue(), 1.0);
}

// The results' buttons follow the social widget's own fade, which goes out with the board over 25
// updates, from where it stood.
TEST_F(BoardInput, TheResultsButtonsFadeOutWithTheBoard) {
    ScopedMainMenu menu(app);
    for (double from : {1.0, 0.5}) {
        board->leaving = false;
        app.social.mPostGameFade.SetFixed(from);
        board->BackToMenu();
        EXPECT_EQ(app.social.mPostGameFade.GetValue(), from);
        app.mUpdateCount += 12;
        EXPECT_GT(app.social.mPostGameFade.GetValue(), 0.0) << from;
        EXPECT_LT(app.social.mPostGameFade.GetValue(), from) << from;
        app.mUpdateCount += 13;
        EXPECT_EQ(app.social.mPostGameFade.GetValue(), 0.0) << from;
    }
    app.social.mPostGameFade.SetFixed(1.0);
}

// The same moves made with the mouse and the keys, and queued directly on a twin board, give the same
// queued swaps and the same command stream.
TEST_F(BoardInput, MovesByMouseAndKeysPlayAsMovesQueuedDirectly) {
    SeedRand(7);
    BotBoard twin;
    twin.game->tipsSeenMask = ~0u;
    SetBoardPicture(*twin.game, kOneMove);
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            board->Update();
            twin.Update();
        }
    };
    Drag(2, 0, 30, 0);
    twin.game->QueueSwap(twin.game->GetPieceAt(0, 2), 0, 3);
    step(200);
    Click(5, 5);
    Click(5, 6);
    twin.game->QueueSwap(twin.game->GetPieceAt(5, 5), 6, 5);
    step(200);
    manager()->MouseMove(X(1), Y(7));
    manager()->KeyDown('D');
    twin.game->QueueSwap(twin.game->GetPieceAt(7, 1), 7, 2);
    step(200);
    ASSERT_EQ(twin.game->wholeGame.queuedSwaps.size(), 3u);
    ASSERT_EQ(board->game->wholeGame.queuedSwaps.size(), 3u);
    for (size_t i = 0; i < twin.game->wholeGame.queuedSwaps.size(); ++i) {
        const QueuedSwap& a = board->game->wholeGame.queuedSwaps[i];
        const QueuedSwap& b = twin.game->wholeGame.queuedSwaps[i];
        EXPECT_EQ(std::make_tuple(a.tick, a.pieceId, a.row, a.col),
                  std::make_tuple(b.tick, b.pieceId, b.row, b.col));
    }
    EXPECT_EQ(StreamBytes(board->game->commandStream), StreamBytes(twin.game->commandStream));
    EXPECT_EQ(BoardHash(*board), BoardHash(twin));
}

} // namespace

} // namespace Sorvan::Test
