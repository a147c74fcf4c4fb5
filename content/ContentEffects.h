#pragma once
#include "content/ContentFonts.h"
#include "framework/display/EffectDefinition.h"

#include <string>
#include <vector>

namespace Sorvan::Content {

// The render effect of an EFFECT_ id as the content ships it: one technique "Default" whose passes carry
// GLSL vertex and pixel programs (after the tag "GLSL"), their parameter constants and the device states the
// game's drawing expects. False for an id the content has no effect for.
bool MakeRenderEffect(const std::string& id, EffectDefinition* out);

// One effect of the resource-id data: its id and the effect source file the game names it by.
struct RenderEffectFile {
    std::string id;
    std::string file;
};

// The compiled definition of every listed effect, each at CompiledEffectFileName of its source file. False
// with a message when an id has no effect or a definition does not fit the format.
bool MakeRenderEffectFiles(const std::vector<RenderEffectFile>& effects, std::vector<ContentFile>* out,
                           std::string* error);

} // namespace Sorvan::Content
