#include "tests/support/game/RecordedGame.h"

#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <memory>
#include <tuple>

namespace Sorvan::Test {

GridPicture PictureOf(const Board& board) {
    GridPicture p;
    for (int i = 0; i < 64; ++i) {
        const Piece* gem = board.game->grid[i];
        p.cells[static_cast<size_t>(i)] =
            gem ? std::make_pair(gem->colour, gem->kind) : std::make_pair(-2, 0u);
    }
    p.score = board.game->score;
    return p;
}

const RecordedGame& RecordedBotGame(uint32_t seed, bool tips, bool levels) {
    static std::map<std::tuple<uint32_t, bool, bool>, std::unique_ptr<RecordedGame>> games;
    auto& slot = games[{seed, tips, levels}];
    if (slot) return *slot;
    slot = std::make_unique<RecordedGame>();
    RecordedGame& game = *slot;
    game.seed = seed;
    TestGameApp app;
    if (!tips) app.profile.tipFlags = ~0u;
    BotGameResult result = PlayBotGame(
        app, seed, 20000,
        [&](BotBoard& board) {
            int tick = board.game->tickCount;
            game.hashes[tick] = BoardHash(board);
            if (board.game->IsSettled() && board.game->swapAnims.empty())
                game.settled[tick] = PictureOf(board);
            if (tick % 25 == 0 && (game.states.empty() || game.states.back().first != tick)) {
                Buffer state;
                if (board.game->WriteSaveState(state)) game.states.emplace_back(tick, state);
            }
            if (!board.gameOverWaitEnded) return;
            game.wholeGame = board.game->wholeGame;
            game.stream = board.game->commandStream;
            board.game->WriteReplayBlob(game.blob);
            game.final = PictureOf(board);
            game.finalTick = tick;
            game.level = board.game->level;
        },
        [levels](BotBoard& board) { board.levels = levels; });
    game.tipsAnswered = result.tipsAnswered;
    return game;
}

void AddToApp(TestGameApp& app, Board* board) {
    playbackSpeed = 1.0f;
    board->Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(board);
    app.mBoard = board;
}

void RemoveBoard(TestGameApp& app, Board* board) {
    app.mWidgetManager->RemoveWidget(board);
    if (app.mBoard == board) app.mBoard = nullptr;
    delete board;
}

void RunUpdates(TestGameApp& app, BotBoard& board, int maxUpdates, const std::function<bool(BotBoard&)>& done,
                const std::function<void(BotBoard&)>& afterUpdate) {
    for (int i = 0; i < maxUpdates && !done(board); ++i) {
        app.UpdateOnce();
        if (afterUpdate) afterUpdate(board);
    }
}

} // namespace Sorvan::Test
