#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "game/board/Effects.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardDrawUtil.h"
#include "game/board/Effects.h"
#include "game/board/ZarnBoard.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

MemoryImage* BoostIcon(int boost) {
    MemoryImage* icons[Boost::Count] = {IMAGE_BOOST_ICON_UI_5_SECONDS, IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER,
                                        IMAGE_BOOST_ICON_UI_MYSTERY_GEM, IMAGE_BOOST_ICON_UI_DETONATE,
                                        IMAGE_BOOST_ICON_UI_SCRAMBLE};
    return icons[boost];
}

void SetLayer(Font* font, const char* layer, const Color& colour) {
    if (auto* image = dynamic_cast<ImageFont*>(font)) SetFontLayerColor(image, layer, colour);
}

// Centred text at an art point, in the font and colour given.
void WriteArt(Graphics* g, Font* font, const std::wstring& text, int x, int y, const Color& colour) {
    if (!font) return;
    g->SetFont(font);
    g->SetColor(colour);
    g->WriteString(text, ScaleForArtRes(x), ScaleForArtRes(y), -1, 0);
}

// The top-left that the layout gives an image, moved 160 art pixels to the left, in screen pixels.
Point LayoutPoint(const MemoryImage* image) {
    Point at = GetImageLayoutPosition(image);
    return Point{ScaleForArtRes(at.mX - 160), ScaleForArtRes(at.mY)};
}

} // namespace

int ZarnBoard::PanelSlide() {
    return ScaleForArtRes(static_cast<int>(boardSlide.PeekValue() * -700));
}

void ZarnBoard::Draw(Graphics* g) {
    Board::Draw(g); // queues the overlay, and draws nothing more once the board has slid away at the end
    if (boardSlide.PeekValue() >= 1 && game->gameOverTicks > 0) return;
    DrawCounters(g);
}

void ZarnBoard::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    Board::DrawAll(flagsMod, g);
    CheckPostGameDue();
}

void ZarnBoard::DrawOverlay(Graphics* g, int priority) {
    Board::DrawOverlay(g, priority);
    if (zarn->endTicks > 0 && zarn->endTicks < TWEAK_INT(51, 180))
        DrawBannerText(g, L"TIME UP", static_cast<float>(timeUpScaleCurve.PeekValue()),
                       static_cast<int>(timeUpAlphaCurve.PeekValue() * 255));
    double go = goCurve.PeekValue();
    if (go > 0) DrawBannerText(g, L"GO", static_cast<float>(go), static_cast<int>(go * 255));
    if (endEffects) endEffects->Draw(g);
}

void ZarnBoard::DrawScorePanel(Graphics* g) {
    g->PushState();
    g->Translate(PanelSlide(), 0);
    Board::DrawScorePanel(g);
    float pulse = static_cast<float>(game->boostCurve.PeekValue());
    float scale = 1 + TWEAK_FLOAT(68, 0.2f) * pulse;
    int slot = 0;
    for (int i = 0; i < Boost::Count && slot < 3; ++i) {
        if (!zarn->OwnsBoost(i)) continue;
        Point at = BoostIconPosition(slot++);
        MemoryImage* icon = BoostIcon(i);
        if (!icon) continue;
        g->PushState();
        g->SetScale(scale, scale, static_cast<float>(ScaleForArtRes(at.mX + TWEAK_INT(70, 55))),
                    static_cast<float>(ScaleForArtRes(at.mY + TWEAK_INT(71, 55))));
        g->DrawImage(icon, ScaleForArtRes(at.mX), ScaleForArtRes(at.mY));
        g->PopState();
    }
    g->PopState();
}

void ZarnBoard::DrawButtonPanel(Graphics* g) {
    g->PushState();
    g->Translate(PanelSlide(), 0);
    if (MemoryImage* panel = IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN) {
        Point at = LayoutPoint(panel);
        g->DrawImage(panel, at.mX, at.mY);
    }
    // The buttons over the panel are the board's children: the widget tree draws them once, where
    // PlaceButtons has moved them.
    g->PopState();
}

void ZarnBoard::PlaceButtons() {
    for (ButtonWidget* button : {hintButton, menuButton, resetButton}) {
        if (!button) continue;
        Point at = LayoutPoint(dynamic_cast<MemoryImage*>(button->mButtonImage));
        button->Move(at.mX + PanelSlide(), at.mY);
    }
}

void ZarnBoard::DrawSidePanels(Graphics* g) {
    DrawScorePanel(g);
    DrawButtonPanel(g);
    if (bestScoreAtStart > 0 && !game->watchingWebReplay && !game->streamPlayback) {
        g->PushState();
        g->Translate(PanelSlide(), 0);
        Color white(255, 255, 255, static_cast<int>(255 * GetBoardAlpha()));
        if (game->score <= bestScoreAtStart) {
            SetLayer(FONT_SPEED_TEXT, "OUTLINE", Color::Black);
            WriteArt(g, FONT_SPEED_TEXT, L"HIGH SCORE", TWEAK_INT(45, 240), TWEAK_INT(46, 640), white);
            SetLayer(FONT_SPEED_SCORE, "OUTLINE", Color::Black);
            SetLayer(FONT_SPEED_SCORE, "GLOW", Color::Black);
            WriteArt(g, FONT_SPEED_SCORE, FormatThousands(bestScoreAtStart), TWEAK_INT(47, 240),
                     TWEAK_INT(48, 680), white);
        } else {
            SetLayer(FONT_SPEED_BONUS, "OUTLINE", Color::Black);
            SetLayer(FONT_SPEED_BONUS, "GLOW",
                     Color::ColorRGBAndAlpha(
                         static_cast<int32_t>(HSLToRGB(255, 2 * (game->tickCount % 90), 128)), 255));
            WriteArt(g, FONT_SPEED_BONUS, L"NEW BEST SCORE", TWEAK_INT(49, 240), TWEAK_INT(50, 660), white);
        }
        g->PopState();
    }
    DrawMilestoneMedal(g);
}

void ZarnBoard::DrawMilestoneMedal(Graphics* g) {
    double m = milestoneCurve.PeekValue();
    if (m == -1) return;
    g->PushState();
    g->Translate(ScaleForArtRes(static_cast<int>(m * TWEAK_INT(80, 510))), 0);
    g->SetColor(Color::White);
    if (MemoryImage* frame = IMAGE_INGAMEUI_NORMAL_STAR_FRAME) {
        Point at = LayoutPoint(frame);
        g->DrawImage(frame, at.mX, at.mY);
    }
    if (MemoryImage* medals = IMAGE_INGAMEUI_STAR_MEDALS) {
        Point at = LayoutPoint(medals);
        g->DrawImageCel(medals, at.mX, at.mY, lastMilestone);
    }
    std::wstring text = lastMilestone < 14
                            ? L"Next " + FormatThousands(GetMilestoneScore(lastMilestone + 1) / 1000) + L"k"
                            : L"MAX";
    WriteArt(g, FONT_SCORE, text, TWEAK_INT(81, 240), TWEAK_INT(82, 570), Color::White);
    g->PopState();
}

void ZarnBoard::DrawTimer(Graphics* g) {
    g->PushState();
    g->Translate(ScaleForArtRes(static_cast<int>(boardSlide.PeekValue() * TWEAK_INT(72, 1260))), 0);
    if (zarn->ziroRareru && zarn->ziroRareruGems > 0) {
        float fade = std::clamp(1 - static_cast<float>(game->gameOverTicks - TWEAK_INT(73, 50)) /
                                        TWEAK_FLOAT(74, 10.0f),
                                0.0f, 1.0f);
        float scale = 1.0f + TWEAK_FLOAT(75, 0.06f) *
                                 std::sin(TWEAK_FLOAT(76, 0.07f) * static_cast<float>(zarn->endTicks));
        g->SetScale(scale, scale, static_cast<float>(ScaleForArtRes(1036)),
                    static_cast<float>(ScaleForArtRes(TWEAK_INT(78, 1130))));
        SetLayer(FONT_SPEED_TEXT, "GLOW", Color::Black);
        WriteArt(g, FONT_SPEED_TEXT, L"ZIRO RARERU", 1036, TWEAK_INT(79, 1153),
                 Color(255, 255, 255, static_cast<int>(255 * GetBoardAlpha() * fade)));
    } else {
        Board::DrawTimer(g);
    }
    g->PopState();
}

} // namespace Sorvan
