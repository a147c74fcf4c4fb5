#pragma once
#include "content/ContentRecipes.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Content {

// Draws the image of an id at an art resolution into out (made cols x rows cels of the scaled cel
// size). The seed varies the details (hills, stars, bolts) between ids of one recipe.
bool DrawImage(const ImageRecipe& recipe, const std::string& name, int art, uint32_t seed,
               ImageLib::Image* out);

// Text in a DejaVu face as 8-bit coverage: the mask is width x height, the text centred.
void RenderWords(const std::string& face, const std::wstring& text, int pixels, int width, int height,
                 std::vector<uint8_t>* mask);

// Grows a coverage mask by radius pixels (the maximum over a disc) and softens it by a box blur of
// blur pixels; used for outlines and glows.
std::vector<uint8_t> DilateMask(const std::vector<uint8_t>& mask, int width, int height, int radius);
std::vector<uint8_t> BlurMask(const std::vector<uint8_t>& mask, int width, int height, int blur);

// A stable 32-bit hash of a name: each id's seed.
uint32_t SeedOf(const std::string& name);

} // namespace Sorvan::Content
