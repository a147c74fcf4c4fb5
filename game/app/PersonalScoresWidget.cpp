#include "game/app/PersonalScoresWidget.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Sorvan {

namespace {

Point Authored(const MemoryImage* image) {
    return GetImageLayoutPosition(image);
}

// One row's text places, 1200-pixel layout, relative to the row's origin; the texts' rows are spacing apart.
struct RowLayout {
    int spacing, nameX, nameY, nameWidth, dateRight, dateY, scoreX, scoreY, placeX, placeY;
    Color placeColor;
};

void SetMain(Font* font, const Color& color) {
    SetFontLayerColor(dynamic_cast<ImageFont*>(font), "Main", color);
}

} // namespace

PersonalScoresWidget::PersonalScoresWidget() {
    MemoryImage* bkg = IMAGE_RECORDS_PERSONAL_SCORES_BKG;
    Point at = Authored(bkg);
    Resize(ScaleForArtRes(at.mX), ScaleForArtRes(at.mY), bkg ? bkg->GetCelWidth() : 0,
           bkg ? bkg->GetCelHeight() : 0);
}

void PersonalScoresWidget::Update() {
    Widget::Update();
    MarkDirty();
}

void PersonalScoresWidget::MouseMove(int x, int y) {
    Widget::MouseMove(x, y);
    SetAppCursorKind(mWidgetManager, 0);
}

void PersonalScoresWidget::MouseLeave() {
    SetAppCursorKind(mWidgetManager, 0);
}

PersonalScoresWidget::RowKind PersonalScoresWidget::GetRowKind(int i) {
    HighScores* table = gQuor3App ? gQuor3App->mHighScores : nullptr;
    if (!table || i < 0 || i >= HighScores::kSize) return ROW_EMPTY;
    if (table->names[i].empty() && table->scores[i] == 0) return ROW_EMPTY;
    Profile* profile = gQuor3App->mProfile;
    if (!profile || table->names[i] != profile->currentUser) return ROW_OTHER;
    Board* board = gQuor3App->mBoard;
    return board && board->game->score == table->scores[i] ? ROW_JUST_MADE : ROW_OWN;
}

std::wstring PersonalScoresWidget::FormatDate(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return L"";
    return FormatWString(L"%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
}

namespace {

RowLayout LayoutOf(PersonalScoresWidget::RowKind kind) {
    const Color ink(40, 40, 40);
    if (kind == PersonalScoresWidget::ROW_OTHER)
        return RowLayout{TWEAK_INT(22, 90),
                         TWEAK_INT(24, 80),
                         TWEAK_INT(25, 30),
                         TWEAK_INT(23, 195),
                         TWEAK_INT(26, 270),
                         TWEAK_INT(27, 58),
                         TWEAK_INT(28, 75),
                         TWEAK_INT(29, 58),
                         TWEAK_INT(30, 46),
                         TWEAK_INT(31, 45),
                         ink};
    return RowLayout{TWEAK_INT(11, 90),  TWEAK_INT(13, 75), TWEAK_INT(14, 30), TWEAK_INT(12, 195),
                     TWEAK_INT(15, 275), TWEAK_INT(16, 58), TWEAK_INT(17, 72), TWEAK_INT(18, 58),
                     TWEAK_INT(19, 42),  TWEAK_INT(20, 45), Color(80, 32, 0)};
}

} // namespace

std::wstring PersonalScoresWidget::RowText(int i, int which) {
    HighScores* table = gQuor3App ? gQuor3App->mHighScores : nullptr;
    if (!table || i < 0 || i >= HighScores::kSize) return L"";
    if (which == TEXT_DATE) return FormatDate(table->times[i]);
    if (which == TEXT_SCORE) return FormatThousands(table->scores[i]);
    return table->names[i];
}

Rect PersonalScoresWidget::TextRect(int i, int which, Graphics* g) {
    const RowKind kind = GetRowKind(i);
    Font* font = which == TEXT_NAME   ? FONT_RECORDS_NAME
                 : which == TEXT_DATE ? FONT_RECORDS_DATE
                                      : FONT_RECORDS_SCORE;
    if (kind == ROW_EMPTY || !font) return Rect();
    const RowLayout l = LayoutOf(kind);
    const Point gold = Authored(IMAGE_RECORDS_GOLD_PERSONAL);
    const int rowX = ScaleForArtRes(gold.mX), rowY = ScaleForArtRes(l.spacing * i + gold.mY);
    std::wstring text = RowText(i, which);
    if (which == TEXT_NAME && g) {
        g->SetFont(font);
        text = TruncateWithEllipsis(g, text, ScaleForArtRes(l.nameWidth));
    }
    const int width = font->StringWidth(text);
    const int x = which == TEXT_NAME   ? rowX + ScaleForArtRes(l.nameX)
                  : which == TEXT_DATE ? rowX + ScaleForArtRes(l.dateRight) - width
                                       : rowX + ScaleForArtRes(l.scoreX);
    const int baseline = rowY + ScaleForArtRes(which == TEXT_NAME   ? l.nameY
                                               : which == TEXT_DATE ? l.dateY
                                                                    : l.scoreY);
    return Rect(x, baseline - font->GetAscent(), width, font->GetHeight());
}

void PersonalScoresWidget::Draw(Graphics* g) {
    HighScores* table = gQuor3App ? gQuor3App->mHighScores : nullptr;
    if (!table) return;
    const Color ink(40, 40, 40);
    for (Font* font : {FONT_RECORDS_NAME, FONT_RECORDS_DATE, FONT_RECORDS_SCORE})
        SetMain(font, ink);
    g->SetColor(Color(255, 255, 255));
    const Point gold = Authored(IMAGE_RECORDS_GOLD_PERSONAL);
    for (int i = 0; i < HighScores::kSize; ++i) {
        const RowKind kind = GetRowKind(i);
        if (kind == ROW_EMPTY) continue;
        auto drawRowImage = [&](MemoryImage* image, int spacing) {
            if (!image) return;
            Point at = Authored(image);
            g->DrawImage(image, ScaleForArtRes(at.mX), ScaleForArtRes(spacing * i + at.mY));
        };
        if (kind == ROW_JUST_MADE) {
            drawRowImage(IMAGE_RECORDS_PINK_PERSONAL, TWEAK_INT(4, 90));
            g->PushState();
            g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
            g->SetColorizeImages(true);
            const int v = static_cast<int>(TWEAK_INT(7, 80) +
                                           TWEAK_INT(6, 80) * std::sin(mUpdateCnt / TWEAK_DOUBLE(5, 20.0)));
            g->SetColor(Color(v, v, v));
            drawRowImage(IMAGE_RECORDS_PERSONAL_GLOW, TWEAK_INT(8, 90));
            g->PopState();
        } else if (kind == ROW_OWN) {
            drawRowImage(IMAGE_RECORDS_GOLD_PERSONAL,
                         gQuor3App && gQuor3App->mBoard ? TWEAK_INT(9, 90) : TWEAK_INT(10, 90));
        } else {
            drawRowImage(IMAGE_RECORDS_SILVER_PERSONAL, TWEAK_INT(21, 90));
        }
        const RowLayout l = LayoutOf(kind);
        const int rowX = ScaleForArtRes(gold.mX), rowY = ScaleForArtRes(l.spacing * i + gold.mY);
        if (FONT_RECORDS_NAME) {
            g->SetFont(FONT_RECORDS_NAME);
            g->DrawString(TruncateWithEllipsis(g, table->names[i], ScaleForArtRes(l.nameWidth)),
                          rowX + ScaleForArtRes(l.nameX), rowY + ScaleForArtRes(l.nameY));
        }
        if (FONT_RECORDS_DATE) {
            g->SetFont(FONT_RECORDS_DATE);
            const Rect date = TextRect(i, TEXT_DATE, nullptr);
            g->DrawString(RowText(i, TEXT_DATE), date.mX, rowY + ScaleForArtRes(l.dateY));
        }
        if (FONT_RECORDS_SCORE) {
            g->SetFont(FONT_RECORDS_SCORE);
            SetMain(FONT_RECORDS_SCORE, ink);
            g->DrawString(RowText(i, TEXT_SCORE), rowX + ScaleForArtRes(l.scoreX),
                          rowY + ScaleForArtRes(l.scoreY));
            SetMain(FONT_RECORDS_SCORE, l.placeColor);
            const std::wstring place = FormatWString(L"%i", i + 1);
            g->DrawString(place, rowX + ScaleForArtRes(l.placeX) - FONT_RECORDS_SCORE->StringWidth(place) / 2,
                          rowY + ScaleForArtRes(l.placeY));
            SetMain(FONT_RECORDS_SCORE, ink);
        }
    }
}

} // namespace Sorvan
