// The pixel operations of the drawing code run four pixels at a time (with a last group that may overlap
// the one before it) and one at a time; both must give the same bits. Each operation is run both ways on
// many random rows of every width from 0 to 67, starting at every alignment, and nothing outside a row may
// change.
#include "framework/graphics/MemoryBlitOps.h"
#include "framework/graphics/SurfaceBlitOps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Sorvan {
namespace {

using namespace SurfacePixels;

ChannelLayout LayoutOf(int bits, uint32_t red, uint32_t green, uint32_t blue) {
    DDSURFACEDESC desc;
    desc.dwRGBBitCount = static_cast<uint32_t>(bits);
    desc.dwRBitMask = red;
    desc.dwGBitMask = green;
    desc.dwBBitMask = blue;
    return LockedSurface::Of(desc).channels;
}

const ChannelLayout k888 = LayoutOf(32, 0xFF0000, 0xFF00, 0xFF);
const ChannelLayout k565 = LayoutOf(16, 0xF800, 0x7E0, 0x1F);
const ChannelLayout k555 = LayoutOf(16, 0x7C00, 0x3E0, 0x1F);
const ChannelLayout k444 = LayoutOf(16, 0xF00, 0xF0, 0xF);
const ChannelLayout kBgr = LayoutOf(32, 0xFF, 0xFF00, 0xFF0000);

// Display values as blits get them: alpha 0, 255 or between, each channel no more than the alpha.
uint32_t NativeValue(std::mt19937& random, const ChannelLayout& layout) {
    uint32_t kind = random() % 4,
             alpha = kind == 0   ? 0
                     : kind == 1 ? 255
                                 : random() % 256,
             value = alpha << 24;
    for (int i = 0; i < 3; ++i) {
        uint32_t channel = ((random() % 256 + 1) * alpha) >> 8;
        value |= ((channel >> (8 - std::min(layout.bits[i], 8))) << layout.shift[i]) & layout.mask[i];
    }
    return value;
}

struct Case {
    std::string name;
    int pixelBytes;
    std::function<uint32_t(std::mt19937&)> source;
    // Draws `count` values onto the pixels at `row`, four at a time or one at a time.
    std::function<void(bool lanes, uint8_t* row, const uint32_t* values, int count)> draw;
};

template <class Operation>
Case Blend(std::string name, Operation operation, const ChannelLayout& layout, bool argb = false) {
    using Pixel = typename Operation::Pixel;
    return {name, static_cast<int>(sizeof(Pixel)),
            [layout, argb](std::mt19937& random) {
                return argb ? static_cast<uint32_t>(random()) : NativeValue(random, layout);
            },
            [operation](bool lanes, uint8_t* row, const uint32_t* values, int count) {
                if (lanes)
                    BlendRow<U32x4, Pixel>(row, values, count, operation);
                else
                    BlendRow<uint32_t, Pixel>(row, values, count, operation);
            }};
}

std::string Named(const char* kind, const char* color) {
    std::string name = kind;
    name += color;
    return name;
}

BlitColor ColorOf(int red, int green, int blue, int alpha) {
    return BlitColor::Of(Color(red, green, blue, alpha));
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (auto color : {ColorOf(90, 90, 90, 255), ColorOf(200, 200, 200, 77), ColorOf(255, 230, 120, 200),
                       ColorOf(10, 250, 128, 255), ColorOf(255, 255, 255, 128)}) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, " %u,%u,%u,%u", color.channel[0], color.channel[1],
                      color.channel[2], color.alpha);
        ColoredOverBytes bytes, swapped;
        EXPECT_TRUE(ColoredOverBytes::Of(k888, color, bytes));
        EXPECT_TRUE(ColoredOverBytes::Of(kBgr, color, swapped));
        cases.push_back(Blend(Named("coloured bytes", suffix), bytes, k888));
        cases.push_back(Blend(Named("coloured swapped bytes", suffix), swapped, kBgr));
        cases.push_back(
            Blend(Named("coloured 32", suffix), ColoredOverChannels<uint32_t>{k888, color}, k888));
        cases.push_back(
            Blend(Named("coloured 16", suffix), ColoredOverChannels<uint16_t>{k565, color}, k565));
        cases.push_back(Blend(Named("grey 32", suffix), GreyOver32{color}, k888));
        cases.push_back(Blend(Named("grey 565", suffix), GreyOverSpread<SpreadForm<0x7E0>>{color}, k565));
        cases.push_back(Blend(Named("grey 555", suffix), GreyOverSpread<SpreadForm<0x3E0>>{color}, k555));
        AddColored888 add{color.channel[0] << 16 | color.channel[2], color.channel[1]};
        cases.push_back(Blend(Named("add coloured 888", suffix), add, k888));
        cases.push_back(Blend(Named("add coloured 565", suffix),
                              AddColored<FixedLayout<uint16_t, 0xF800, 0x7E0, 0x1F>>{
                                  {}, {color.channel[0], color.channel[1], color.channel[2]}},
                              k565));
        cases.push_back(Blend(Named("add coloured 444", suffix),
                              AddColored<SurfaceLayout<uint16_t>>{
                                  {k444}, {color.channel[0], color.channel[1], color.channel[2]}},
                              k444));
    }
    cases.push_back(Blend("white 32", WhiteOver32{}, k888));
    cases.push_back(Blend("white 565", WhiteOverSpread<SpreadForm<0x7E0>>{}, k565));
    cases.push_back(Blend("white 555", WhiteOverSpread<SpreadForm<0x3E0>>{}, k555));
    cases.push_back(Blend("white 444", WhiteOverChannels16{k444}, k444));
    cases.push_back(Blend("add white 888", AddWhite888{}, k888));
    cases.push_back(Blend("add white 565", AddWhite<FixedLayout<uint16_t, 0xF800, 0x7E0, 0x1F>>{}, k565));
    cases.push_back(Blend("add white 444", AddWhite<SurfaceLayout<uint16_t>>{{k444}}, k444));
    cases.push_back(Blend("volatile 32", VolatileOver32{}, k888, true));
    cases.push_back(Blend("volatile channels 32", VolatileOverChannels32{kBgr}, kBgr, true));
    cases.push_back(Blend("volatile 565", VolatileOverSpread<SpreadForm<0x7E0>>{}, k565, true));
    cases.push_back(Blend("volatile 555", VolatileOverSpread<SpreadForm<0x3E0>>{}, k555, true));
    cases.push_back(Blend("volatile channels 16", VolatileOverChannels16{k444}, k444, true));
    // Memory images: straight ARGB over ARGB, (source, destination) -> pixel.
    auto memory = [&cases](std::string name, auto op) {
        cases.push_back({name, 4, [](std::mt19937& random) { return static_cast<uint32_t>(random()); },
                         [op](bool lanes, uint8_t* row, const uint32_t* values, int count) {
                             auto swapped = [&op](auto d, auto s) { return op(s, d); };
                             if (lanes)
                                 BlendRow<U32x4, uint32_t>(row, values, count, swapped);
                             else
                                 BlendRow<uint32_t, uint32_t>(row, values, count, swapped);
                         }});
    };
    memory("memory white", MemoryBlitOps::OpWhite{});
    memory("memory grey", MemoryBlitOps::OpGrey{77, 200});
    memory("memory colour", MemoryBlitOps::OpColour{255, 230, 120, 200});
    memory("memory add white", MemoryBlitOps::OpAddWhite{});
    memory("memory add white alpha", MemoryBlitOps::OpAddWhiteAlpha{});
    memory("memory add colour", MemoryBlitOps::OpAddColour{200, 100, 255});
    memory("memory add colour alpha", MemoryBlitOps::OpAddColourAlpha{200, 100, 255});
    cases.push_back(
        {"memory over opaque", 4, [](std::mt19937& random) { return static_cast<uint32_t>(random()); },
         [](bool lanes, uint8_t* row, const uint32_t* values, int count) {
             if (lanes)
                 BlendRow<U32x4, uint32_t>(row, values, count, MemoryBlitOps::BlendOverOpaque{});
             else
                 BlendRow<uint32_t, uint32_t>(row, values, count, MemoryBlitOps::BlendOverOpaque{});
         }});
    cases.push_back({"copy 16", 2, [](std::mt19937& random) { return NativeValue(random, k565); },
                     [](bool lanes, uint8_t* row, const uint32_t* values, int count) {
                         if (lanes)
                             CopyRow<uint16_t>(row, values, count);
                         else
                             for (int i = 0; i < count; ++i)
                                 StorePixel<uint16_t>(row, i, values[i]);
                     }});
    return cases;
}

TEST(PixelLanes, FourAtATimeMatchesOneAtATimeOnEveryWidthAndAlignment) {
    std::mt19937 random(2024);
    constexpr int kGuard = 16;
    for (const Case& c : Cases()) {
        for (int width = 0; width <= 67; ++width) {
            for (int offset = 0; offset < 16; ++offset) {
                std::vector<uint8_t> row((offset + width + kGuard) * c.pixelBytes + kGuard);
                for (uint8_t& b : row)
                    b = static_cast<uint8_t>(random());
                std::vector<uint32_t> values(static_cast<size_t>(width) + 1);
                for (uint32_t& v : values)
                    v = c.source(random);
                std::vector<uint8_t> lanes = row, single = row;
                c.draw(true, lanes.data() + offset * c.pixelBytes, values.data(), width);
                c.draw(false, single.data() + offset * c.pixelBytes, values.data(), width);
                ASSERT_EQ(lanes, single) << c.name << ", width " << width << ", offset " << offset;
                for (size_t i = 0; i < row.size(); ++i) {
                    bool inside = i >= static_cast<size_t>(offset * c.pixelBytes) &&
                                  i < static_cast<size_t>((offset + width) * c.pixelBytes);
                    if (!inside) {
                        ASSERT_EQ(lanes[i], row[i]) << c.name << " wrote outside its row";
                    }
                }
            }
        }
    }
}

// The forms that weigh two 8-bit channels at once give what their channel-by-channel forms give.
TEST(PixelLanes, ByteFormsMatchTheChannelForms) {
    std::mt19937 random(7);
    for (auto color : {ColorOf(90, 90, 90, 255), ColorOf(200, 200, 200, 77), ColorOf(255, 230, 120, 200),
                       ColorOf(0, 255, 3, 255), ColorOf(255, 255, 255, 1)}) {
        ColoredOverBytes bytes, swapped;
        ASSERT_TRUE(ColoredOverBytes::Of(k888, color, bytes));
        ASSERT_TRUE(ColoredOverBytes::Of(kBgr, color, swapped));
        ColoredOverChannels<uint32_t> channels{k888, color}, swappedChannels{kBgr, color};
        GreyOver32 grey{color};
        for (int i = 0; i < 20000; ++i) {
            uint32_t destination = static_cast<uint32_t>(random()), source = NativeValue(random, k888);
            uint32_t swappedSource = NativeValue(random, kBgr);
            ASSERT_EQ(bytes(destination, source), channels(destination, source));
            ASSERT_EQ(swapped(destination, swappedSource), swappedChannels(destination, swappedSource));
            if (color.Grey()) {
                ASSERT_EQ(bytes(destination, source), grey(destination, source));
            }
        }
    }
}

} // namespace
} // namespace Sorvan
