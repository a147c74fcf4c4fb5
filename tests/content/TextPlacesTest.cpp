// Texts written at places where the generated faces must hold them, at the three art sizes: the chain
// picture's line, written below the picture's bottom edge, and the name field's text and caret.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetFont.h"
#include "game/app/NewUserDialog.h"
#include "game/board/ZarnBoard.h"
#include "game/common/ArtScale.h"
#include "tests/content/ArtSetApp.h"
#include "tests/support/game/RecordedGame.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorvan::Test {
namespace {

// The rows and columns of a picture that hold anything not fully transparent.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int pixels = 0;
};

// The pixels of at least `alpha`.
Ink InkOf(MemoryImage& image, uint32_t alpha = 1) {
    Ink ink;
    const uint32_t* bits = image.GetBits();
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (bits[y * image.mWidth + x] >> 24 >= alpha) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.pixels;
            }
    return ink;
}

} // namespace

// The chain picture writes "%d MATCH CHAIN" centred on x 180 with its baseline at 100 of the 1200-line art,
// 10 below the picture's bottom edge: with two digits, the line, its outline and glow lie inside the
// picture, apart from every edge, and below the baseline of the bonus line above it.
TEST(TextPlaces, TheChainPictureHoldsItsLineBelowTheBonus) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        for (int chain : {9, 15, 99}) {
            SCOPED_TRACE("art " + std::to_string(art) + ", chain " + std::to_string(chain));
            auto* board = AddBoard<ZarnBoard>(set.app);
            board->game->zurazodGlow.SetFixed(1);
            board->game->chainTextCurve.SetFixed(1);
            board->game->speedLevel = 0;
            board->game->speedLevelLast = chain;
            board->RenderSpeedImage();
            MemoryImage& picture = *board->speedImages[0];
            const Ink ink = InkOf(picture), solid = InkOf(picture, 128);
            ASSERT_GT(ink.pixels, 0);
            SCOPED_TRACE("ink " + std::to_string(ink.left) + "," + std::to_string(ink.top) + " to " +
                         std::to_string(ink.right) + "," + std::to_string(ink.bottom) + ", solid from " +
                         std::to_string(solid.top));
            EXPECT_GT(ink.left, 0);
            EXPECT_LT(ink.right, picture.mWidth - 1);
            EXPECT_GT(solid.top, ScaleForArtRes(50)) << "below the bonus line's baseline";
            EXPECT_LT(ink.bottom, picture.mHeight - 1);
            RemoveBoard(set.app, board);
        }
    }
}

// The name field writes its text from where it clips it, 4 pixels in: a name shows whole, as many pixels
// of it as the same text written unclipped.
TEST(TextPlaces, TheNameFieldShowsTheWholeName) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        for (const wchar_t* name : {L"Ann", L"Jo", L"Wyn", L"1st"}) {
            SCOPED_TRACE("art " + std::to_string(art));
            NewUserDialog dialog(true, false);
            dialog.Resize(0, 0, ScaleForArtRes(800), ScaleForArtRes(430));
            EditWidget* field = dialog.mEditWidget;
            field->mString = name;
            MemoryImage shown;
            shown.Create(field->mWidth, field->mHeight);
            {
                Graphics g(&shown);
                field->Draw(&g);
            }
            // The same text written where nothing cuts it: 20 pixels further right in a wider picture.
            MemoryImage whole;
            whole.Create(field->mWidth + 40, field->mHeight);
            {
                Graphics g(&whole);
                g.SetFont(field->mFont);
                g.SetColor(Color(255, 255, 255));
                DrawText(&g, name, 20 + field->mTextX,
                         (field->mHeight - FontHeight(field->mFont)) / 2 + FontAscent(field->mFont));
            }
            const Ink in = InkOf(shown), all = InkOf(whole);
            ASSERT_GT(all.pixels, 0);
            EXPECT_EQ(in.pixels, all.pixels) << "pixels of the name cut off";
            EXPECT_GE(in.left, field->mClipInsetX);
        }
    }
}

// The face's letters and digits start their ink at their pen or at most 2 pixels right of it, as the face
// has them, none left of it; and the name field's caret stands on the two columns that end at the pen of the
// letter after it, before the first letter, between letters and after the last one.
TEST(TextPlaces, TheNameFieldsCaretStandsAtTheLettersPen) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        SCOPED_TRACE("art " + std::to_string(art));
        NewUserDialog dialog(true, false);
        dialog.Resize(0, 0, ScaleForArtRes(800), ScaleForArtRes(430));
        EditWidget* field = dialog.mEditWidget;
        Font* font = field->mFont;
        const int baseline = (field->mHeight - FontHeight(font)) / 2 + FontAscent(font);
        for (wchar_t c : std::wstring(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
            MemoryImage letter;
            letter.Create(80, field->mHeight);
            {
                Graphics g(&letter);
                g.SetFont(font);
                g.SetColor(Color(255, 255, 255));
                DrawText(&g, std::wstring(1, c), 20, baseline);
            }
            const int from = InkOf(letter).left - 20;
            EXPECT_TRUE(from >= 0 && from <= 2) << char(c) << " starts " << from << " right of its pen";
        }
        const std::wstring name = L"Wyn";
        field->mString = name;
        field->mHasFocus = true;
        field->mShowingCursor = true;
        field->SetColor(EditWidget::COLOR_TEXT, Color(0, 0, 0, 0)); // the caret alone
        for (int at = 0; at <= static_cast<int>(name.size()); ++at) {
            field->mCursorPos = at;
            field->mHilitePos = -1;
            MemoryImage shown;
            shown.Create(field->mWidth, field->mHeight);
            {
                Graphics g(&shown);
                field->Draw(&g);
            }
            const Ink caret = InkOf(shown, 255);
            const int pen = field->mTextX + FontStringWidth(font, name.substr(0, at));
            EXPECT_EQ(caret.left, pen - 1) << "caret before letter " << at;
            EXPECT_EQ(caret.right, pen) << "caret before letter " << at;
        }
    }
}

} // namespace Sorvan::Test
