#pragma once
// Small helpers shared by the board's drawing files: curve states read without touching the curve,
// art scaling, and null-safe font and image steps.
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

#include <string>

namespace Sorvan {

class Font;
class Graphics;
class MemoryImage;
class Widget;

namespace BoardDraw {

// IsActive and IsFinished as they would answer, without touching the curve: drawing leaves every curve
// (and the saved state, which holds their last values) exactly as the tick left it.
bool PeekActive(const CurvedVal& curve);
bool PeekFinished(const CurvedVal& curve);

Color WhiteAlpha(float alpha);
void ColorFontLayer(Font* font, const char* layer, const Color& color);
// Sets the font and, for layered fonts, the colour of one named layer; false without a font.
bool UseFont(Graphics* g, Font* font, const char* layer = nullptr, const Color& layerColor = Color::Black);
// The text centred on x (the framework's centring of WriteString with width -1).
void WriteCentered(Graphics* g, const std::wstring& text, int x, int y);
// The application's screen rectangle; without a running application, the widget's own size.
Rect ScreenRectOf(const Widget* widget);

} // namespace BoardDraw

// The timer's text: whole seconds rounded up, "m:ss".
std::wstring TimerText(int ticksLeft);
// How many columns of the chain picture take the effect's colours at a speed level (0..1).
int ChainWipeLimit(double level, int width);
// Columns x < limit of chain keep their alpha and take colours' channels scaled by chain's blue.
void ChainColorWipe(MemoryImage* chain, MemoryImage* colours, int limit);

} // namespace Sorvan
