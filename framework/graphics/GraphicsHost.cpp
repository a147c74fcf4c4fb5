#include "framework/graphics/GraphicsHost.h"

namespace Sorvan {

namespace {
GraphicsHost* gGraphicsHost = nullptr;
}

void SetGraphicsHost(GraphicsHost* host) {
    gGraphicsHost = host;
}
GraphicsHost* GetGraphicsHost() {
    return gGraphicsHost;
}

namespace {
constexpr std::array<uint8_t, 512> MakeSaturation() {
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i)
        t[i] = static_cast<uint8_t>(i < 255 ? i : 255);
    return t;
}
} // namespace

// Constant-initialised, so it is valid before any static constructor runs.
alignas(64) constinit const std::array<uint8_t, 512> gSaturationTable = MakeSaturation();

} // namespace Sorvan
