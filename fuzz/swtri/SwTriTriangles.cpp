// Random strips with extreme coordinates through the rasteriser's front end, in
// every destination format and draw mode: nothing may be written outside the
// destination, whatever the vertices hold.
#include "framework/swtri/RasterizeTriangles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Sorvan;

namespace {

template <typename T> T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = (InitTriangleRasterizers(), true);
    (void)initialised;
    const uint8_t flags = Take<uint8_t>(data, size);
    const uint8_t destW = Take<uint8_t>(data, size) % 40 + 1;
    const uint8_t destH = Take<uint8_t>(data, size) % 40 + 1;
    const RasterClipRect clip{Take<int8_t>(data, size), Take<int8_t>(data, size), Take<uint8_t>(data, size),
                              Take<uint8_t>(data, size)};
    const uint32_t colour = Take<uint32_t>(data, size);
    const int formats[4] = {kRasterFormatArgb, kRasterFormat888, kRasterFormat565, kRasterFormat555};
    const int format = formats[flags & 3];
    const bool wide = format == kRasterFormatArgb || format == kRasterFormat888;

    std::vector<ClipVertex> strip;
    while (size >= sizeof(ClipVertex) && strip.size() < 16) {
        ClipVertex v;
        std::memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
        strip.push_back(v);
    }
    // Texture: 1..4 x 1..4 texels from the flags, contents from the colour.
    const int tw = ((flags >> 2) & 3) + 1, th = ((flags >> 4) & 3) + 1;
    std::vector<uint32_t> texels(static_cast<size_t>(tw) * th, colour ^ 0x5A5A5A5A);
    texels[0] = colour;
    const RasterSource source{texels.data(), tw, th, (colour & 1) != 0, (colour & 2) != 0};

    // Exactly the destination's pixels, so the sanitizer sees any stray write.
    const size_t pixelSize = wide ? 4 : 2;
    const int pitch = static_cast<int>(destW * pixelSize);
    std::vector<uint32_t> dest((static_cast<size_t>(pitch) * destH + 3) / 4);
    RasterizeTriangles(clip,
                       RasterColor{int32_t(colour >> 24), int32_t((colour >> 16) & 0xFF),
                                   int32_t((colour >> 8) & 0xFF), int32_t(colour & 0xFF)},
                       strip.data(), static_cast<int>(strip.size()), (flags & 0x40) ? &source : nullptr,
                       (flags & 0x80) ? 1 : 0, dest.data(), pitch, format, (colour & 4) != 0,
                       (colour & 8) != 0, destW, destH);
    return 0;
}
