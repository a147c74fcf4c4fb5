#pragma once
#include <cstdint>
#include <string>

namespace Sorvan {

// A colour as four signed channels; never clamped, so multipliers above 255 survive.
class Color {
public:
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;

    static const Color White;
    static const Color Black;

    constexpr Color() = default;
    constexpr Color(int32_t r, int32_t g, int32_t b, int32_t a = 255)
        : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}

    struct Triple {
        int32_t r, g, b;
    };

    // Top byte zero means "no alpha given": opaque.
    static constexpr Color ColorARGB(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        return Color((u >> 16) & 255, (u >> 8) & 255, u & 255,
                     u < 0x1000000u ? 255 : static_cast<int32_t>(u >> 24));
    }
    static constexpr Color ColorARGBExact(uint32_t v) {
        return Color((v >> 16) & 255, (v >> 8) & 255, v & 255, static_cast<int32_t>(v >> 24));
    }
    static constexpr Color ColorRGBAndAlpha(int32_t rgb, int32_t alpha) {
        uint32_t u = static_cast<uint32_t>(rgb);
        return Color((u >> 16) & 255, (u >> 8) & 255, u & 255, alpha);
    }
    static constexpr Color ColorRGB(int32_t r, int32_t g, int32_t b) { return Color(r, g, b, 255); }
    static constexpr Color ColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) { return Color(r, g, b, a); }
    static constexpr Color ColorFromTriple(const Triple& t) { return Color(t.r, t.g, t.b, 255); }
    static Color ColorWhiteAlpha(float f) { return Color(255, 255, 255, static_cast<int32_t>(f * 255)); }

    Color WithAlphaScaled(float f) const {
        return Color(mRed, mGreen, mBlue, static_cast<int32_t>(static_cast<float>(mAlpha) * f));
    }

    // Channels are not masked: out-of-range values bleed into their neighbours, as callers expect.
    constexpr uint32_t ToInt() const {
        return (static_cast<uint32_t>(mAlpha) << 24) | (static_cast<uint32_t>(mRed) << 16) |
               (static_cast<uint32_t>(mGreen) << 8) | static_cast<uint32_t>(mBlue);
    }

    constexpr int32_t GetRed() const { return mRed; }
    constexpr int32_t GetGreen() const { return mGreen; }
    constexpr int32_t GetBlue() const { return mBlue; }
    constexpr int32_t GetAlpha() const { return mAlpha; }

    constexpr bool IsWhite() const { return mRed == 255 && mGreen == 255 && mBlue == 255 && mAlpha == 255; }
    constexpr bool operator==(const Color& o) const {
        return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
    }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    std::string ToString() const;
    // ToString copied into a debugging tool's buffer of `size` bytes.
    void ToStringProxy(char* buffer, int size) const;
};

} // namespace Sorvan
