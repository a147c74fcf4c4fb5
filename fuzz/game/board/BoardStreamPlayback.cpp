// Arbitrary bytes as a playback board's command stream, played for a few thousand ticks and drawn
// after every tenth tick: whatever they say, the board stays whole, drawing reads it safely, and a
// rejected command ends the playback.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "fuzz/game/board/FuzzBoard.h"
#include "game/board/BoardArt.h"
#include "tools/board-bot/PlaceholderBoardArt.h"

namespace {

Sorvan::PlaceholderBoardArt* gArt = nullptr;
Sorvan::MemoryImage* gScreen = nullptr;

} // namespace

// The art, the screen and the shared tables are made once, before any input is timed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Sorvan;
    gArt = new PlaceholderBoardArt(1200);
    gArt->Install(GetBoardArt());
    gScreen = new MemoryImage();
    gScreen->Create(320, 200);
    // The first board and drawing fill the shared tables and caches.
    Board warm;
    warm.Resize(0, 0, 320, 200);
    warm.game->Tick();
    Graphics g(gScreen);
    warm.Draw(&g);
    warm.DrawCounters(&g);
    warm.DrawOverlay(&g, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Board board;
    board.game->commandStream.SetData(data, static_cast<int>(size));
    board.game->streamVersion = 3;
    board.game->streamPlayback = board.game->replaying = true;
    board.Resize(0, 0, 320, 200);
    // A drawing costs some twenty ticks, so one tick in ten is drawn; which one follows the input's
    // length, so that mutations reach every phase.
    const int drawPhase = static_cast<int>(size % 10);
    int after = 0;
    for (int tick = 0; tick < 3000 && after < 300; ++tick) {
        board.game->Tick();
        if (board.game->commandStream.AtEnd()) ++after;
        if (tick % 10 != drawPhase) continue;
        Graphics g(gScreen);
        g.Translate(-400, -100); // the board's middle rows and columns
        board.Draw(&g);
        board.DrawCounters(&g);
        board.DrawOverlay(&g, 1);
    }
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = board.game->grid[cell];
        if (!gem) continue;
        Fuzz::Check(board.game->FindPieceById(gem->id) == gem);
        Fuzz::Check(gem->row * 8 + gem->col == cell);
    }
    for (const SwapAnim& swap : board.game->swapAnims)
        Fuzz::Check(swap.pieceA && board.game->FindPieceById(swap.pieceA->id) == swap.pieceA);
    return 0;
}
