#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

#include <string>
#include <vector>

namespace Sorvan {

class Graphics;

// Told of each text a font is about to draw, with the boxes of its glyphs in the Graphics' own
// coordinates (before its translation and scale), so that a check of the finished picture can find the
// texts on it; false leaves the text out (the picture under it). The program installs none; a font then
// pays one pointer test per text.
class TextDrawHost {
public:
    virtual ~TextDrawHost() = default;
    virtual bool TextDrawn(Graphics* g, const std::wstring& text, const Color& color,
                           const std::vector<Rect>& glyphs) = 0;
};

// Main thread only, like the drawing it watches.
void SetTextDrawHost(TextDrawHost* host);
TextDrawHost* GetTextDrawHost();

} // namespace Sorvan
