#include "tools/board-bot/BotGame.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/MD5.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"

namespace Sorvan {

namespace {

template <class B>
BotGameResult PlayGame(SorvanAppBase& app, uint32_t seed, int maxUpdates,
                       const std::function<void(B&)>& afterUpdate, const std::function<void(B&)>& beforeStart,
                       bool (*ended)(const B&)) {
    playbackSpeed = 1.0f;
    SeedRand(seed);
    auto* board = new B();
    if (beforeStart) beforeStart(*board);
    board->Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(board);
    if (gQuor3App) gQuor3App->mBoard = board;
    board->game->ResetGameState();
    board->NewGame();
    BoardBot bot(seed ^ 0x5bd1e995u);
    BotGameResult result;
    while (!ended(*board) && result.updates < maxUpdates) {
        bot.Act(*board);
        app.UpdateOnce();
        ++result.updates;
        if (afterUpdate) afterUpdate(*board);
    }
    result.ticks = board->game->tickCount;
    result.score = board->game->score;
    result.finished = ended(*board);
    result.movesQueued = bot.movesQueued;
    result.tipsAnswered = bot.tipsAnswered;
    uint8_t digest[16];
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, board->game->commandStream.GetDataPtr(),
              static_cast<size_t>(board->game->commandStream.GetDataLen()));
    MD5Final(digest, &ctx);
    result.streamMD5 = MD5ToHex(digest);
    app.mWidgetManager->RemoveWidget(board);
    if (gQuor3App && gQuor3App->mBoard == board) gQuor3App->mBoard = nullptr;
    delete board;
    return result;
}

} // namespace

BotGameResult PlayBotGame(SorvanAppBase& app, uint32_t seed, int maxUpdates,
                          const std::function<void(BotBoard&)>& afterUpdate,
                          const std::function<void(BotBoard&)>& beforeStart) {
    return PlayGame<BotBoard>(app, seed, maxUpdates, afterUpdate, beforeStart,
                              [](const BotBoard& b) { return b.gameOverWaitEnded; });
}

BotGameResult PlayZarnBotGame(SorvanAppBase& app, uint32_t seed, int maxUpdates,
                              const std::function<void(ZarnBotBoard&)>& afterUpdate,
                              const std::function<void(ZarnBotBoard&)>& beforeStart) {
    return PlayGame<ZarnBotBoard>(app, seed, maxUpdates, afterUpdate, beforeStart,
                                  [](const ZarnBotBoard& b) { return b.returnsToMenu > 0; });
}

ZarnBotBoard* PlayToTheResultScreen(Quor3App& app, int width, int height, int maxUpdates,
                                    const std::function<void(ZarnBotBoard&)>& afterUpdate) {
    playbackSpeed = 1.0f;
    SeedRand(7);
    auto* board = new ZarnBotBoard();
    board->Resize(0, 0, width, height);
    app.mWidgetManager->AddWidget(board);
    app.mBoard = board;
    board->game->ResetGameState();
    board->NewGame();
    BoardBot bot(11);
    for (int i = 0; i < maxUpdates && !board->resultWidget; ++i) {
        bot.Act(*board);
        app.UpdateOnce();
        if (afterUpdate) afterUpdate(*board);
    }
    return board;
}

} // namespace Sorvan
