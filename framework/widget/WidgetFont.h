#pragma once
#include "framework/graphics/Rect.h"

#include <string>

namespace Sorvan {

class Font;
class Graphics;

// The widgets' every use of fonts and text drawing goes through these, so the
// toolkit reads font metrics in one place. Without a font each answers 0 and
// draws nothing.
int FontAscent(Font* font);
int FontAscentPadding(Font* font);
int FontHeight(Font* font);
int FontLineSpacing(Font* font);
int FontStringWidth(Font* font, const std::wstring& text);
int FontCharWidth(Font* font, wchar_t ch);
Font* FontDuplicate(Font* font);
void FontDelete(Font* font);
// The system font a widget makes for itself when it was given none (charset 0 ANSI, 1 default).
Font* MakeWidgetSysFont(int pointSize, int charset);

void DrawText(Graphics* g, const std::wstring& text, int x, int y);
int WriteText(Graphics* g, const std::wstring& text, int x, int y, int width, int justification, bool draw,
              int offset, int length);
int WriteTextWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                         int justification);
int TextWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing);

} // namespace Sorvan
