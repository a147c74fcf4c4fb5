#pragma once
#include "framework/graphics/MemoryImage.h"

#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

struct BoardArt;

// Board pictures made in code for tests and tools while no content is loaded: gem strips, shadows and
// pre-rendered steps as shaded discs in the seven gem colours, frames, the level bar, the selector,
// hint arrows, coins, badges, move words, the spotlight hole and the replay sign. Every picture has a
// path, so the graphics recorder keeps what is drawn from it.
class PlaceholderBoardArt {
public:
    explicit PlaceholderBoardArt(int artRes);

    // Puts every picture into art (offsets included); the fonts and sounds are left alone.
    void Install(BoardArt& art);

    MemoryImage* Make(const std::string& name, int w, int h, int cols = 1, int rows = 1);

    int artRes;
    std::vector<std::unique_ptr<MemoryImage>> images;
};

} // namespace Sorvan
