#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class QivAnim;

// The records of a .qan animation file as they are written, in pixels and plain numbers; the
// writer chooses every encoding itself (count escapes, long object numbers, long translations,
// angle or matrix).

struct QanImage {
    std::string name; // with its options: "(add) glow [4,2]", "a.png,b.png"; "" is a white pixel
    int authoredWidth = -1, authoredHeight = -1; // version 4 and later
    Matrix3 transform;                           // placement inside an object; version 1 keeps only the angle
};

struct QanAddition {
    int objectNum = 0;
    int resNum = 0; // image, or sprite when isSprite
    bool isSprite = false;
    bool additive = false;
    int preloadFrames = 0;
    std::optional<std::string> name;
    float timeScale = 1.0f;
};

struct QanMove {
    int objectNum = 0;
    Matrix3 transform; // in pixels
    std::optional<Rect> srcRect;
    std::optional<Color> color; // kept from the previous frame when absent
    std::optional<int> frameNum;
};

struct QanFrame {
    std::vector<int> removals;
    std::vector<QanAddition> additions;
    std::vector<QanMove> moves;
    std::optional<std::string> label;
    bool stop = false;
    std::vector<std::pair<std::string, std::string>> commands; // (command, parameter), at most 255
};

struct QanSprite {
    std::string name;          // version 4 and later
    float frameRate = 30;      // version 4 and later; earlier files use the file's rate
    int workAreaStart = 0;     // version 5
    int workAreaDuration = -1; // version 5; -1 is the whole timeline
    std::vector<QanFrame> frames;
};

struct QanFile {
    int version = 5;
    int frameRate = 30;   // the sprites' rate before version 4
    int16_t x = 0, y = 0; // twentieths of a pixel, as stored
    uint16_t width = 0, height = 0;
    std::vector<QanImage> images;
    std::vector<QanSprite> sprites;
    bool hasMainSprite = true; // always written before version 4
    QanSprite mainSprite;
};

// The bytes of the file.
std::string WriteQan(const QanFile& file);
// Written to a temporary file and renamed over the path; false when it cannot be written.
bool WriteQanFile(const std::string& path, const QanFile& file);

// The records that rebuild a loaded animation's definition: each frame's removals, additions and
// moves follow from the difference of its objects and the previous frame's.
QanFile QanFileOf(const QivAnim& anim);

// Loads a .qan file without its images (none is read) for inspection; false with the loader's error.
bool LoadQanForInspection(const std::string& path, QivAnim& anim);
// A readable listing of a loaded animation, one record a line, for `sorvan-qan dump`.
std::string DumpQan(const QivAnim& anim);

} // namespace Sorvan
