#include "framework/widget/WidgetFont.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"

namespace Sorvan {

int FontAscent(Font* font) {
    return font ? font->GetAscent() : 0;
}
int FontAscentPadding(Font* font) {
    return font ? font->GetAscentPadding() : 0;
}
int FontHeight(Font* font) {
    return font ? font->GetHeight() : 0;
}
int FontLineSpacing(Font* font) {
    return font ? font->GetLineSpacing() : 0;
}
int FontStringWidth(Font* font, const std::wstring& text) {
    return font ? font->StringWidth(text) : 0;
}
int FontCharWidth(Font* font, wchar_t ch) {
    return font ? font->CharWidth(ch) : 0;
}
Font* FontDuplicate(Font* font) {
    return font ? font->Duplicate() : nullptr;
}
void FontDelete(Font* font) {
    delete font;
}
Font* MakeWidgetSysFont(int pointSize, int charset) {
    return new SysFont(GetFontHost(), "Arial Unicode MS", pointSize, charset);
}

void DrawText(Graphics* g, const std::wstring& text, int x, int y) {
    if (g->GetFont()) g->DrawString(text, x, y);
}
int WriteText(Graphics* g, const std::wstring& text, int x, int y, int width, int justification, bool draw,
              int offset, int length) {
    if (!g->GetFont()) return 0;
    return g->WriteString(text, x, y, width, justification, draw, offset, length, -1);
}
int WriteTextWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                         int justification) {
    if (!g->GetFont()) return 0;
    return g->WriteWordWrapped(text, rect, lineSpacing, justification);
}
int TextWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing) {
    if (!g->GetFont()) return 0;
    return Graphics::GetWordWrappedHeight(text, g, width, lineSpacing);
}

} // namespace Sorvan
