#pragma once
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIEffectDef.h"
#include "framework/graphics/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// What a file carries beside its definition: the header and the trailer.
struct PPFSettings {
    std::string label = "PPF";
    int32_t version = 1; // compact form only
    std::string notes;
    Color backgroundColor = Color(0, 0, 0, 255);
    int framesPerSecond = 30;
    int32_t width = 0, height = 0;
    int32_t startFrame = 0, lastFrame = 100;
    std::vector<uint8_t> startState; // compact form, version 1 or more
};

// The settings of a loaded effect, so that it can be written back.
PPFSettings PPFSettingsOf(const PIEffect& effect);

// The bytes of an effect file built from a definition (the records of PIEffectDef.h) in the compact form
// (".ppf": packed value headers, one-byte bools, textures naming their image files) or the archive
// form (".ip3": class tags, four-byte bools, keys in full, each texture frame's pixels inline).
// Every emitter type and texture is written as given (the loader drops the unused ones); a particle
// type list of a newestFirst emitter type is written in reverse, as the loader reverses it; names
// longer than 255 bytes are cut. In the archive form texture frames are written from their images'
// pixels, 32 bits each, and a frame without an image as 0 x 0.
std::string WritePPF(const PIEffectDef& def, const PPFSettings& settings);
std::string WriteIP3(const PIEffectDef& def, const PPFSettings& settings);

// Writes the form the name asks for (a name containing ".ppf", any case, is compact); false when the
// file cannot be written.
bool WriteEffectFile(const std::string& path, const PIEffectDef& def, const PPFSettings& settings);

// A readable listing of a loaded effect's records, one per line, for `sorvan-ppf dump`.
std::string DumpEffect(PIEffect& effect);

} // namespace Sorvan
