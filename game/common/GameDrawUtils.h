#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

#include <string>

namespace Sorvan {

class Graphics;
class GraphicsRecorder;
class Image;
class ImageFont;
class MemoryImage;

// A float in [-1, 1) from the process-wide generator.
float RandSigned();

// Colours every layer in use whose name is layerName or layerName + "__MOD" (any letter case).
void SetFontLayerColor(ImageFont* font, const std::string& layerName, const Color& color);
// Layers of the font's definition whose names do not end in "__MOD".
int CountFontBaseLayers(ImageFont* font);
// Colours the index-th counted layer and its "__MOD" companion when that follows it.
void SetFontLayerColorByIndex(ImageFont* font, int index, const Color& color);

// The recorder through which the board's cells and gems are drawn, so that a tip replay can show
// the recorded pictures backwards; made with the application.
extern GraphicsRecorder* gGraphicsRecorder;

// The global recorder, or one that only draws while the application has none.
GraphicsRecorder* GetGraphicsRecorder();

// Draws the source rectangle of the image centred on (cx, cy), scaled and rotated, through the
// recorder.
void DrawImageScaledRotated(Graphics* g, const Rect& src, float cx, float cy, float sx, float sy,
                            double angle, MemoryImage* image);
void DrawWholeImageScaledRotated(MemoryImage* image, Graphics* g, float cx, float cy, float sx, float sy,
                                 double angle);
void DrawImageCenteredScaled(MemoryImage* image, Graphics* g, float cx, float cy, float sx, float sy);
// Scales what follows about (cx, cy); the caller pops the 3-D transform, or the state without 3-D
// (PopGraphicsScale does either).
void ScaleGraphicsAbout(Graphics* g, float sx, float sy, float cx, float cy);
void PopGraphicsScale(Graphics* g);
Color ColorLerp(const Color& a, const Color& b, float t);
std::wstring TruncateWithEllipsis(Graphics* g, const std::wstring& text, int maxWidth);

} // namespace Sorvan
