#include "game/board/BoardDrawUtil.h"

#include "framework/widget/Widget.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "game/common/GameDrawUtils.h"
#include "game/board/BoardHost.h"

namespace Sorvan::BoardDraw {

bool PeekActive(const CurvedVal& curve) {
    return curve.PeekPosition() != curve.mRangeEnd && curve.IsSet();
}

bool PeekFinished(const CurvedVal& curve) {
    return curve.mTimeDriven ? curve.PeekPosition() == curve.mRangeEnd : curve.mDone;
}

Color WhiteAlpha(float alpha) {
    return Color(255, 255, 255, static_cast<int>(alpha));
}

void ColorFontLayer(Font* font, const char* layer, const Color& color) {
    if (auto* layered = dynamic_cast<ImageFont*>(font)) SetFontLayerColor(layered, layer, color);
}

bool UseFont(Graphics* g, Font* font, const char* layer, const Color& layerColor) {
    if (!font) return false;
    if (layer) ColorFontLayer(font, layer, layerColor);
    g->SetFont(font);
    return true;
}

void WriteCentered(Graphics* g, const std::wstring& text, int x, int y) {
    g->WriteString(text, x, y, -1, 0);
}

Rect ScreenRectOf(const Widget* widget) {
    Rect screen = GetBoardHost().GetScreenRect();
    if (screen.mWidth > 0 && screen.mHeight > 0) return screen;
    return Rect(0, 0, widget->mWidth, widget->mHeight);
}

} // namespace Sorvan::BoardDraw
