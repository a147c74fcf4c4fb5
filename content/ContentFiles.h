#pragma once
#include "content/ContentFonts.h"
#include "content/ContentRecipes.h"
#include "tools/ppf/SampleEffects.h"

#include <string>
#include <vector>

namespace Sorvan::Content {

// properties\ranks.txt (100 names), properties\tips.txt, properties\badges.txt (12 badges of four
// levels in badge-id order), offline\endstats_template.html (two "^" markers) and web\404response.html.
std::vector<ContentFile> MakeTextFiles();

// temple.p3d: floor, pillar and plant meshes.
std::string MakeTemple();

// The effect that MakeEffect writes.
PIEffectDef MakeEffectDef(const EffectRecipe& recipe, const std::string& name,
                          const std::vector<std::string>& textures, int art);

// An effect file whose textures are the given image ids (each written beside it, or reached from it).
std::string MakeEffect(const EffectRecipe& recipe, const std::string& name,
                       const std::vector<std::string>& textures, int art);

// An animation over the given image ids, for an animation path under images\1200\<folder>\.
std::string MakeAnimation(const std::string& name, const std::vector<std::string>& images, int art);

// A how-to-play picture (QIVANIM_HELP_<X>): its bounding rectangle is the size of its main picture
// (IMAGE_HELP_<X>_<X>, else the first image) at art 1200, which breathes gently in its middle.
std::string MakeHelpAnimation(const std::string& name, const std::vector<std::string>& images, int art);

// The path of an image id's file as seen from a file in the folder of the given path (the
// ".." steps up to the shared root, the art folder where the image is redirected).
std::string RelativeImagePath(const std::string& fromPath, const std::string& imageId, int art);

} // namespace Sorvan::Content
