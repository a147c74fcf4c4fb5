#pragma once
#include "content/ContentFonts.h"

#include <string>
#include <vector>

namespace Sorvan::Content {

// Contact sheets of the set at one art: every image with its cel grid outlined and a mark where it has
// an offset (sheet-N.png), and each font's sample line in its layer colours (fonts.png).
bool WritePreview(const std::vector<ContentFile>& files, int art, const std::string& folder,
                  std::string* error);

} // namespace Sorvan::Content
