#include "tools/board-bot/PlaceholderBoardArt.h"

#include "game/board/BoardArt.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

const uint32_t kGemColours[7] = {0xE02020, 0xE8E8E8, 0x20C040, 0xF0D020, 0xC040E0, 0xF08020, 0x3070F0};

uint32_t Pack(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Fills every cel with shade(u, v, cel) for u, v in [-1, 1).
template <typename Shade> void Paint(MemoryImage* image, Shade shade) {
    uint32_t* bits = image->GetBits();
    int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    for (int y = 0; y < image->mHeight; ++y)
        for (int x = 0; x < image->mWidth; ++x) {
            float u = (static_cast<float>(x % cw) + 0.5f) / static_cast<float>(cw) * 2 - 1;
            float v = (static_cast<float>(y % ch) + 0.5f) / static_cast<float>(ch) * 2 - 1;
            int cel = y / ch * image->mNumCols + x / cw;
            bits[y * image->mWidth + x] = shade(u, v, cel);
        }
    image->BitsChanged();
}

// A lit disc of radius r (of the half cel) in rgb, its highlight turning with the cel.
uint32_t Disc(float u, float v, float r, uint32_t rgb, float turn) {
    float d = std::sqrt(u * u + v * v) / r;
    if (d >= 1) return 0;
    float lx = std::cos(turn) * 0.4f, ly = std::sin(turn) * 0.4f - 0.2f;
    float light = 1.0f - 0.6f * std::sqrt((u / r - lx) * (u / r - lx) + (v / r - ly) * (v / r - ly));
    float k = std::clamp(0.45f + light * 0.75f, 0.2f, 1.3f);
    int a = d > 0.92f ? static_cast<int>((1 - d) / 0.08f * 255) : 255;
    return Pack(a, static_cast<int>(static_cast<float>(rgb >> 16 & 255) * k),
                static_cast<int>(static_cast<float>(rgb >> 8 & 255) * k),
                static_cast<int>(static_cast<float>(rgb & 255) * k));
}

} // namespace

PlaceholderBoardArt::PlaceholderBoardArt(int artRes) : artRes(artRes) {}

MemoryImage* PlaceholderBoardArt::Make(const std::string& name, int w, int h, int cols, int rows) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(std::max(1, w), std::max(1, h));
    image->mNumCols = cols;
    image->mNumRows = rows;
    image->mFilePath = "placeholder\\" + name;
    images.push_back(std::move(image));
    return images.back().get();
}

void PlaceholderBoardArt::Install(BoardArt& art) {
    auto sa = [this](int v) { return v * artRes / 1200; };
    const int cell = sa(128);
    const int cels = 20;
    for (int c = 0; c < 7; ++c) {
        uint32_t rgb = kGemColours[c];
        art.gems[c] = Make("gems" + std::to_string(c), cell * cels, cell, cels, 1);
        Paint(art.gems[c], [&](float u, float v, int cel) {
            return Disc(u, v, 0.8f, rgb, static_cast<float>(cel) / cels * 6.2832f);
        });
        art.gemsShadow[c] = Make("shadow" + std::to_string(c), cell * cels, cell, cels, 1);
        Paint(art.gemsShadow[c], [](float u, float v, int) {
            float d = std::sqrt((u - 0.08f) * (u - 0.08f) + (v - 0.1f) * (v - 0.1f));
            return d < 0.85f ? Pack(static_cast<int>(110 * (1 - d / 0.85f)), 0, 0, 0) : 0u;
        });
        for (int step = 0; step < 15; ++step) {
            // Step 7 is scale 1; each step is one sixteenth of the scale.
            float scale = std::max(0.0625f, 2.0f - static_cast<float>(step + 1) / 8.0f);
            int size = std::max(1, static_cast<int>(static_cast<float>(cell) * scale));
            art.prerendered[c][step] =
                Make("pre" + std::to_string(c) + "_" + std::to_string(step), size, size);
            Paint(art.prerendered[c][step], [&](float u, float v, int) { return Disc(u, v, 0.8f, rgb, 0); });
        }
    }
    auto bar = [&](const std::string& name, int w, int h, uint32_t top, uint32_t bottom) {
        MemoryImage* image = Make(name, w, h);
        Paint(image, [&](float, float v, int) {
            float t = (v + 1) / 2;
            auto mix = [&](int shift) {
                return static_cast<int>(static_cast<float>(top >> shift & 255) * (1 - t) +
                                        static_cast<float>(bottom >> shift & 255) * t);
            };
            return Pack(255, mix(16), mix(8), mix(0));
        });
        return image;
    };
    art.topFrame = bar("topframe", sa(1060), sa(24), 0x806040, 0x402010);
    art.offsets[art.topFrame] = {524 + 160 - 6, 51};
    art.bottomFrame = bar("bottomframe", sa(1060), sa(24), 0x402010, 0x806040);
    art.offsets[art.bottomFrame] = {524 + 160 - 6, 75 + 1024};
    art.topFrameGlow = bar("topglow", sa(1060), sa(24), 0xFFC080, 0x804020);
    art.offsets[art.topFrameGlow] = art.offsets[art.topFrame];
    art.bottomFrameGlow = bar("bottomglow", sa(1060), sa(24), 0x804020, 0xFFC080);
    art.offsets[art.bottomFrameGlow] = art.offsets[art.bottomFrame];
    art.bottomFrameBack = bar("levelbar", sa(1024), sa(40), 0x303030, 0x101010);
    art.offsets[art.bottomFrameBack] = {524 + 160, 75 + 1024 + 24};
    art.topWidget = Make("topwidget", sa(400) * 2, sa(200), 2, 1);
    Paint(art.topWidget, [](float u, float v, int) {
        return std::fabs(u) > 0.96f || std::fabs(v) > 0.95f ? Pack(255, 160, 120, 60) : Pack(200, 30, 24, 20);
    });
    // Below the chain picture (centred on (238, 60), 90 high), around the score and the multiplier.
    art.offsets[art.topWidget] = {60 + 160, 110};
    art.selector = Make("selector", cell, cell);
    Paint(art.selector, [](float u, float v, int) {
        return std::max(std::fabs(u), std::fabs(v)) > 0.9f ? Pack(255, 255, 255, 255) : 0u;
    });
    art.hintArrow = Make("hintarrow", sa(40), sa(40));
    // Pointing down: the board turns it out from the gem on each side.
    Paint(art.hintArrow,
          [](float u, float v, int) { return std::fabs(u) < (1 - v) / 2 ? Pack(255, 255, 255, 160) : 0u; });
    art.coin = Make("coin", sa(96) * 20, sa(96), 20, 1);
    Paint(art.coin, [](float u, float v, int cel) {
        float w = std::fabs(std::cos(static_cast<float>(cel) / 20 * 3.1416f)) + 0.05f;
        return (u / w) * (u / w) + v * v < 0.8f ? Pack(255, 240, 200, 40) : 0u;
    });
    art.coinShadow = Make("coinshadow", sa(96), sa(96));
    Paint(art.coinShadow,
          [](float u, float v, int) { return u * u + v * v < 0.8f ? Pack(100, 0, 0, 0) : 0u; });
    art.replay = Make("replay", sa(200), sa(60));
    Paint(art.replay,
          [](float u, float v, int) { return u * u * 0.2f + v * v < 0.5f ? Pack(255, 220, 30, 30) : 0u; });
    art.transparentHole = Make("hole", 64, 64);
    Paint(art.transparentHole, [](float u, float v, int) {
        return Pack(static_cast<int>(std::min(1.0f, std::sqrt(u * u + v * v)) * 255), 0, 0, 0);
    });
    art.multiplierLargeBack = Make("multback", sa(300) * 9, sa(300), 9, 1);
    art.multiplierLargeFront = Make("multfront", sa(300) * 9, sa(300), 9, 1);
    Paint(art.multiplierLargeBack,
          [](float u, float v, int) { return u * u + v * v < 1 ? Pack(255, 255, 255, 255) : 0u; });
    Paint(art.multiplierLargeFront,
          [](float u, float v, int) { return u * u + v * v < 0.6f ? Pack(255, 255, 255, 255) : 0u; });
    for (int w = 0; w < 7; ++w) {
        art.complement[w] = Make("word" + std::to_string(w), sa(600), sa(120));
        Paint(art.complement[w], [](float u, float v, int) {
            return u * u * 0.3f + v * v < 0.6f ? Pack(255, 255, 200, 60) : 0u;
        });
    }
}

} // namespace Sorvan
