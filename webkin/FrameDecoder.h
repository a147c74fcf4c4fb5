#pragma once
// Frames of the browser's screencast: base64 text of a PNG file, decoded
// into 0xAARRGGBB pixels, not premultiplied, the way the game's images hold them.

#include <cstdint>
#include <string>
#include <vector>

namespace Webkin {

struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height, row after row
};

constexpr int kMaxFrameSide = 8192;

// False for a damaged or oversized image; `frame` is then left empty.
bool DecodePng(const std::string& png, DecodedFrame& frame);
bool DecodeFrame(const std::string& base64Png, DecodedFrame& frame);

// The screencast's PNG holds colour premultiplied by alpha; the game's
// images hold it straight.
void Unpremultiply(DecodedFrame& frame);

} // namespace Webkin
