#include "game/board/BoardArt.h"

#include "game/resources/ResourceIds.h"
#include "game/board/BoardHost.h"

namespace Sorvan {

namespace {

// A loaded resource replaces what the slot held (a restarted application binds new objects); a
// missing one leaves the slot to what tests and tools put there.
template <typename T> void FillFromResource(T*& slot, T* value) {
    if (value) slot = value;
}

} // namespace

Point BoardArt::Offset(const MemoryImage* image) const {
    auto it = offsets.find(image);
    return it == offsets.end() ? GetImageLayoutPosition(image) : it->second;
}

BoardArt& GetBoardArt() {
    static BoardArt art;
    return art;
}

void FillBoardArtFromResources(BoardArt& art) {
    MemoryImage* const gems[7] = {IMAGE_GEMS_RED,    IMAGE_GEMS_WHITE,  IMAGE_GEMS_GREEN, IMAGE_GEMS_YELLOW,
                                  IMAGE_GEMS_PURPLE, IMAGE_GEMS_ORANGE, IMAGE_GEMS_BLUE};
    MemoryImage* const words[7] = {IMAGE_COMPLEMENT_GOOD,          IMAGE_COMPLEMENT_EXCELLENT,
                                   IMAGE_COMPLEMENT_AWESOME,       IMAGE_COMPLEMENT_SPECTACULAR,
                                   IMAGE_COMPLEMENT_EXTRAORDINARY, IMAGE_COMPLEMENT_UNBELIEVABLE,
                                   IMAGE_COMPLEMENT_ZURAZODADUVO};
    // The normal maps the 3-D lighting draws through the render effects.
    MemoryImage* const normals[7] = {
        IMAGE_GEMSNORMAL_RED,    IMAGE_GEMSNORMAL_WHITE,  IMAGE_GEMSNORMAL_GREEN, IMAGE_GEMSNORMAL_YELLOW,
        IMAGE_GEMSNORMAL_PURPLE, IMAGE_GEMSNORMAL_ORANGE, IMAGE_GEMSNORMAL_BLUE};
    for (int c = 0; c < 7; ++c) {
        FillFromResource(art.gems[c], gems[c]);
        FillFromResource(art.gemsNormal[c], normals[c]);
        FillFromResource(art.complement[c], words[c]);
    }
    FillFromResource(art.bottomFrameBack, IMAGE_INGAMEUI_BOTTOM_FRAME_BACK);
    FillFromResource(art.topFrame, IMAGE_INGAMEUI_TOP_FRAME);
    FillFromResource(art.bottomFrame, IMAGE_INGAMEUI_BOTTOM_FRAME);
    FillFromResource(art.topFrameGlow, IMAGE_INGAMEUI_TOP_FRAME_GLOW);
    FillFromResource(art.bottomFrameGlow, IMAGE_INGAMEUI_BOTTOM_FRAME_GLOW);
    FillFromResource(art.coinSlot, IMAGE_INGAMEUI_COIN_SLOT);
    FillFromResource(art.coinCatcher, IMAGE_INGAMEUI_COIN_CATCHER);
    FillFromResource(art.topWidget, IMAGE_INGAMEUI_TOP_WIDGET);
    FillFromResource(art.hintArrow, IMAGE_HINTARROW);
    FillFromResource(art.selector, IMAGE_SELECTOR);
    FillFromResource(art.boostButtonFace, IMAGE_BOOST_BUTTON_FACE);
    FillFromResource(art.boostButtonGlow, IMAGE_BOOST_BUTTON_GLOW);
    FillFromResource(art.boostButtonShadow, IMAGE_BOOST_BUTTON_SHADOW);
    FillFromResource(art.boostbarBkg, IMAGE_BOOSTBAR_BKG);
    FillFromResource(art.scrambleArrows, IMAGE_SCRAMBLE_ARROWS);
    FillFromResource(art.vevozizizaFrame, IMAGE_VEVOZIZIZA_FRAME);
    FillFromResource(art.vevozizizaColorGlow, IMAGE_VEVOZIZIZA_COLORGLOW);
    MemoryImage* const badges[8] = {IMAGE_MULTIPLIER_OLD_2, IMAGE_MULTIPLIER_OLD_3, IMAGE_MULTIPLIER_OLD_4,
                                    IMAGE_MULTIPLIER_OLD_5, IMAGE_MULTIPLIER_OLD_6, IMAGE_MULTIPLIER_OLD_7,
                                    IMAGE_MULTIPLIER_OLD_8, IMAGE_MULTIPLIER_OLD_9};
    for (int i = 0; i < 8; ++i)
        FillFromResource(art.multiplierOld[i], badges[i]);
    FillFromResource(art.multiplierOldStreak, IMAGE_MULTIPLIER_OLD_STREAK);
    FillFromResource(art.coinShadow, IMAGE_COIN_SHADOW);
    FillFromResource(art.greenQuestion, IMAGE_GREENQUESTION);
    FillFromResource(art.multiplierLargeBack, IMAGE_MULTIPLIER_LARGE_BACK);
    FillFromResource(art.multiplierLargeFront, IMAGE_MULTIPLIER_LARGE_FRONT);
    FillFromResource(art.transparentHole, IMAGE_TRANSPARENT_HOLE);
    FillFromResource(art.restartBar, IMAGE_RESTART_BAR);
    FillFromResource(art.replay, IMAGE_REPLAY);
    FillFromResource(art.huge, FONT_HUGE);
    FillFromResource(art.tooltip, FONT_TOOLTIP);
    FillFromResource(art.popupCount, FONT_POPUP_COUNT);
    FillFromResource(art.popupText, FONT_POPUP_TEXT);
    FillFromResource(art.multiplier, FONT_MULTIPLIER);
    FillFromResource(art.timerLarge, FONT_TIMER_LARGE);
    FillFromResource(art.timerSmall, FONT_TIMER_SMALL);
    FillFromResource(art.speedText, FONT_SPEED_TEXT);
    FillFromResource(art.speedScore, FONT_SPEED_SCORE);
    FillFromResource(art.score, FONT_SCORE);
    FillFromResource(art.coin, GetBoardHost().GetCoinImage());
}

} // namespace Sorvan
