#include "framework/widget/WidgetFont.h"

// The font layer is built beside the toolkit; until it is present the widgets
// measure every text as empty and draw none.
#if __has_include("framework/graphics/Font.h")
#include "framework/graphics/Font.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#define SORVAN_WIDGET_FONTS 1
#else
#define SORVAN_WIDGET_FONTS 0
#endif

namespace Sorvan {

#if SORVAN_WIDGET_FONTS

int FontAscent(Font* font) { return font ? font->GetAscent() : 0; }
int FontAscentPadding(Font* font) { return font ? font->GetAscentPadding() : 0; }
int FontHeight(Font* font) { return font ? font->GetHeight() : 0; }
int FontLineSpacing(Font* font) { return font ? font->GetLineSpacing() : 0; }
int FontStringWidth(Font* font, const std::wstring& text) { return font ? font->StringWidth(text) : 0; }
int FontCharWidth(Font* font, wchar_t ch) { return font ? font->CharWidth(ch) : 0; }
Font* FontDuplicate(Font* font) { return font ? font->Duplicate() : nullptr; }
void FontDelete(Font* font) { delete font; }
Font* MakeWidgetSysFont(int pointSize, int charset) {
    return new SysFont(gFontHost, "Arial Unicode MS", pointSize, charset);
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

#else

int FontAscent(Font*) { return 0; }
int FontAscentPadding(Font*) { return 0; }
int FontHeight(Font*) { return 0; }
int FontLineSpacing(Font*) { return 0; }
int FontStringWidth(Font*, const std::wstring&) { return 0; }
int FontCharWidth(Font*, wchar_t) { return 0; }
Font* FontDuplicate(Font*) { return nullptr; }
void FontDelete(Font*) {}
Font* MakeWidgetSysFont(int, int) { return nullptr; }
void DrawText(Graphics*, const std::wstring&, int, int) {}
int WriteText(Graphics*, const std::wstring&, int, int, int, int, bool, int, int) { return 0; }
int WriteTextWordWrapped(Graphics*, const Rect&, const std::wstring&, int, int) { return 0; }
int TextWordWrappedHeight(Graphics*, int, const std::wstring&, int) { return 0; }

#endif

} // namespace Sorvan
