#pragma once
#include "framework/anim/PIEffectDef.h"
#include "tools/ppf/PPFWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Sorvan {

class MemoryImage;

// Makes the image width x height with the pixels a function gives.
void FillImage(MemoryImage& image, int width, int height, const std::function<uint32_t(int x, int y)>& pixel);

// A texture of one frame whose pixels come from a function, kept as a shared image named
// "!sample:" + name (so that copies of the definition share it).
PITexture MakeSampleTexture(const std::string& name, int width, int height,
                            const std::function<uint32_t(int x, int y)>& pixel);

// The fire-and-sparkle effect of tools/anim-sample and the drawing tests, for an 800 x 600 canvas: a
// line of additive flames with a colour gradient, additive sparks drawn with a dark pass that bounce
// off a floor deflector and drift in a wind force, and a log blocker textured with the layer's colour
// image when the owner gives one.
PIEffectDef MakeFireAndSparkle();
PPFSettings FireAndSparkleSettings();

// The log's texture for the layer's colour image: bark stripes over the whole canvas.
uint32_t FireAndSparkleBark(int x, int y);

} // namespace Sorvan
