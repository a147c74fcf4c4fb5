#include "framework/widget/WidgetFont.h"

namespace Sorvan {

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

} // namespace Sorvan
