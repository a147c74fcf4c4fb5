// The game's screens drawn with the default content at the three art sizes, each in a window of its own
// size: what they show lies on the window.
#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/ZarnBoard.h"
#include "game/resources/ResourceIds.h"
#include "tests/content/ArtSetApp.h"
#include "tests/content/DrawnBoxes.h"
#include "tests/support/game/RecordedGame.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorvan::Test {
namespace {

std::string Describe(const DrawnBox& box) {
    const int id = GetResourceIdByPointer(box.image);
    const std::string what = !box.image             ? "a fill"
                             : id < RESOURCE_ID_MAX ? GetResourceNameById(id)
                                                    : "a glyph";
    return what + " at (" + std::to_string(box.rect.mX) + "," + std::to_string(box.rect.mY) + ") " +
           std::to_string(box.rect.mWidth) + "x" + std::to_string(box.rect.mHeight);
}

// A game under way with everything its panels can show: coins in the slot, a raised multiplier, a score
// and a best score of eight figures and three boosts; every picture, letter and fill of the board, its
// panels, buttons and overlay lies on the window.
TEST(ScreenLayout, TheGamesPanelsLieOnTheWindowAtEveryArtSize) {
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        auto* board = AddBoard<ZarnBoard>(app);
        board->boostsMask = 0x7;
        board->ResetGameState();
        board->NewGame();
        for (int i = 0; i < 1000 && board->startCountdown > 0; ++i)
            app.UpdateOnce();
        ASSERT_EQ(board->startCountdown, 0);
        board->coinSlotCurve.SetFixed(1);
        board->coinsShown = 12345678;
        board->scoreShown = board->score = 12345678;
        board->bestScoreAtStart = 98765432;
        board->multiplier = 8;

        DrawnBoxes screen(app.mWidth, app.mHeight);
        {
            std::unique_ptr<Graphics> g = screen.Begin();
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw; // nothing clipped to the board: what lies beyond the window is kept
            board->DrawAll(flags, g.get());
            board->DrawOverlay(g.get(), 1);
        }
        int slot = 0;
        for (const DrawnBox& box : screen.boxes) {
            slot += box.image == IMAGE_INGAMEUI_COIN_SLOT;
            const Rect& r = box.rect;
            const bool whole =
                r.mX <= 0 && r.mY <= 0 && r.mX + r.mWidth >= app.mWidth && r.mY + r.mHeight >= app.mHeight;
            // A fill over the whole screen and more (a darkening) is not placed.
            if (!box.image && whole) continue;
            EXPECT_TRUE(r.mX >= 0 && r.mY >= 0 && r.mX + r.mWidth <= app.mWidth &&
                        r.mY + r.mHeight <= app.mHeight)
                << Describe(box);
        }
        EXPECT_EQ(slot, 1) << "the coin slot is drawn";
        RemoveBoard(app, board);
    }
}

} // namespace
} // namespace Sorvan::Test
