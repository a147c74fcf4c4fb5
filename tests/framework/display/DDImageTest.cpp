#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "platform/ddraw/DDFaults.h"
#include "platform/ddraw/SurfaceDC.h"
#include "platform/text/FontFace.h"
#include "tests/support/FakeDisplayBackend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace Sorvan {
namespace {

using Test::DisplayAt;
using Test::ScopedBackend;

std::unique_ptr<DDImage> OpaqueImage(DDInterface* d, int w, int h, uint32_t argb = 0xFF000000) {
    auto img = std::make_unique<DDImage>(d);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
    img->SetBits(px.data(), w, h);
    return img;
}

std::unique_ptr<MemoryImage> Source(int w, int h, std::vector<uint32_t> px) {
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

uint32_t Raw(DDImage* img, int x, int y) {
    if (!img->LockSurface()) return 0xDEADBEEF;
    const DDSURFACEDESC& d = img->mLockedSurfaceDesc;
    uint32_t v = 0;
    const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
    if (d.dwRGBBitCount == 16) {
        uint16_t h;
        std::memcpy(&h, row + x * 2, 2);
        v = h;
    } else {
        std::memcpy(&v, row + x * 4, 4);
    }
    img->UnlockSurface();
    return v;
}

struct Golden {
    int bits;
    uint32_t whiteFill, redHalfFill, whiteLine, redBlit, volatileHalf, rotatedRed, aaStart, blue;
};

class SurfaceDrawing : public ::testing::TestWithParam<Golden> {};

TEST_P(SurfaceDrawing, SameSequenceMatchesGoldenValues) {
    const Golden g = GetParam();
    DisplayAt at(g.bits);
    ASSERT_EQ(at.result, RESULT_OK);
    DDInterface* d = at.display.get();
    auto img = OpaqueImage(d, 48, 40);
    const Color white(255, 255, 255, 255);

    img->FillRect(Rect(2, 2, 4, 4), white, 0);
    ASSERT_NE(img->mSurface, nullptr);
    EXPECT_EQ(img->mBits, nullptr);
    EXPECT_EQ(Raw(img.get(), 3, 3), g.whiteFill);
    EXPECT_EQ(Raw(img.get(), 6, 3), 0u);

    // Additive white on a full pixel saturates at the channel maximum.
    img->FillRect(Rect(2, 2, 1, 1), white, 1);
    EXPECT_EQ(Raw(img.get(), 2, 2), g.whiteFill == 0xFEFEFE ? 0xFFFFFFu : g.whiteFill);

    img->FillRect(Rect(10, 2, 2, 2), Color(255, 0, 0, 128), 0);
    EXPECT_EQ(Raw(img.get(), 10, 2), g.redHalfFill);

    img->DrawLine(0, 12, 3, 13, white, 0, false);
    for (auto [x, y] : {std::pair{0, 12}, {1, 12}, {2, 13}, {3, 13}})
        EXPECT_EQ(Raw(img.get(), x, y), g.whiteLine);
    EXPECT_EQ(Raw(img.get(), 1, 13), 0u);
    EXPECT_EQ(Raw(img.get(), 2, 12), 0u);

    img->DrawLine(20, 12, 26, 15, white, 0, true);
    EXPECT_EQ(Raw(img.get(), 20, 12), g.aaStart);

    auto red = Source(2, 1, {0xFFFF0000, 0x00000000});
    img->Blt(red.get(), 30, 2, Rect(0, 0, 2, 1), white, 0);
    EXPECT_EQ(Raw(img.get(), 30, 2), g.redBlit);
    EXPECT_EQ(Raw(img.get(), 31, 2), 0u); // transparent run skipped

    auto vol = Source(1, 1, {0x80FF0000});
    vol->SetVolatile(true);
    img->Blt(vol.get(), 34, 2, Rect(0, 0, 1, 1), white, 0);
    EXPECT_EQ(Raw(img.get(), 34, 2), g.volatileHalf);

    auto rgb = Source(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    img->BltMirror(rgb.get(), 10, 20, Rect(0, 0, 3, 1), white, 0);
    EXPECT_EQ(Raw(img.get(), 10, 20), g.blue);
    EXPECT_EQ(Raw(img.get(), 12, 20), g.redBlit);

    auto quad = Source(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000});
    img->StretchBlt(quad.get(), Rect(0, 24, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 48, 40), white, 0, true,
                    false);
    EXPECT_EQ(Raw(img.get(), 1, 25), g.redBlit);
    EXPECT_EQ(Raw(img.get(), 2, 24), g.blue);
    EXPECT_EQ(Raw(img.get(), 3, 27), g.redBlit);
    EXPECT_EQ(Raw(img.get(), 0, 27), g.blue);

    auto block = Source(4, 3, std::vector<uint32_t>(12, 0xFFFF0000));
    img->BltRotated(block.get(), 20.0f, 30.0f, nullptr, Rect(0, 0, 48, 40), white, 0, 0.0, 0.0f, 0.0f);
    EXPECT_EQ(Raw(img.get(), 21, 30), g.rotatedRed);
    EXPECT_EQ(Raw(img.get(), 20, 30), 0u);
    EXPECT_EQ(Raw(img.get(), 23, 30), 0u);
    EXPECT_EQ(Raw(img.get(), 21, 32), 0u);

    // The software pixels read back from the surface carry alpha 255 and the guard word.
    uint32_t* bits = img->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[48 * 40], MemoryImage::kGuardWord);
    EXPECT_EQ(bits[0], 0xFF000000u);
    EXPECT_EQ(bits[30 + 2 * 48], 0xFFF80000u | (g.bits == 32 ? 0x070000u : 0u));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SurfaceDrawing,
    ::testing::Values(Golden{32, 0xFEFEFE, 0x7F0000, 0xFEFEFE, 0xFFFF0000, 0x7F0000, 0xFD0000, 0xFDFDFD,
                             0xFF0000FF},
                      Golden{16, 0xFFFF, 0x7800, 0xF7DE, 0xF800, 0x7800, 0xF800, 0xEF9D, 0x1F},
                      Golden{15, 0x7FFF, 0x3C00, 0x7BDE, 0x7C00, 0x3C00, 0x7C00, 0x77BD, 0x1F}));

// With the fast 16-bit blend off, 16-bit surfaces are blended by the per-channel path; for a volatile
// source its rounding differs from the spread form's, which shows which path ran.
TEST(DDImageSurface, FastBlend16OffTakesThePerChannelPath) {
    struct Case {
        int bits;
        bool fast, isVolatile;
        uint32_t expected;
    };
    const Case cases[] = {{16, true, false, 0x948C}, {16, false, false, 0x948C}, {16, true, true, 0x948D},
                          {16, false, true, 0x9C8D}, {15, true, false, 0x4A4C},  {15, false, false, 0x4A4C}};
    const bool savedOrder = gDisplayRGBOrder;
    for (const Case& c : cases) {
        DisplayAt at(c.bits);
        ASSERT_EQ(at.result, RESULT_OK);
        auto img = OpaqueImage(at.display.get(), 8, 8, 0xFF336699);
        auto source = Source(1, 1, {0x87FFC040});
        source->SetVolatile(c.isVolatile);
        gFastBlend16 = c.fast;
        img->Blt(source.get(), 2, 2, Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 0);
        gFastBlend16 = true;
        EXPECT_EQ(Raw(img.get(), 2, 2), c.expected)
            << c.bits << (c.fast ? " fast" : " general") << (c.isVolatile ? " volatile" : "") << std::hex
            << " got 0x" << Raw(img.get(), 2, 2);
    }
    gDisplayRGBOrder = savedOrder;
}

// The translucent fill on a 32-bit surface works eight pixels at a time where the processor allows; it must
// give the four-at-a-time loop's bits on every pixel, whatever the rectangle's width leaves over.
TEST(DDImageSurface, WideTranslucentFillMatchesTheNarrowOne) {
    DisplayAt at(32);
    ASSERT_EQ(at.result, RESULT_OK);
    const int w = 29, h = 4;
    std::vector<uint32_t> start(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = 0xFF000000u | (static_cast<uint32_t>(i * 0x9E3779u + 0x5A17C3u) & 0xFFFFFFu);
    auto filled = [&](bool wideLanes, const Rect& rect, const Color& color) {
        auto img = std::make_unique<DDImage>(at.display.get());
        img->SetBits(start.data(), w, h);
        const bool saved = gWideLanes;
        gWideLanes = wideLanes;
        img->FillRect(rect, color, 0);
        gWideLanes = saved;
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(Raw(img.get(), x, y));
        return out;
    };
    const Rect rects[] = {Rect(0, 0, w, h), Rect(1, 1, 27, 2), Rect(3, 0, 8, 4), Rect(5, 2, 3, 1),
                          Rect(2, 1, 13, 3)};
    const Color colors[] = {Color(0, 0, 0, 160),     Color(0, 0, 0, 1),    Color(255, 255, 255, 254),
                            Color(12, 200, 99, 128), Color(255, 0, 0, 77), Color(40, 80, 120, 0)};
    for (const Rect& rect : rects)
        for (const Color& color : colors)
            EXPECT_EQ(filled(true, rect, color), filled(false, rect, color))
                << rect.mX << "," << rect.mY << " " << rect.mWidth << "x" << rect.mHeight << " alpha "
                << color.mAlpha;
    // The screen's dim: 0x336699 under black at 160 keeps 96/256 of each channel.
    start[0] = 0xFF336699;
    EXPECT_EQ(filled(true, Rect(0, 0, w, h), Color(0, 0, 0, 160))[0], 0x132639u);
}

TEST(DDImageSurface, FollowsTheKindOfDrawing) {
    DisplayAt at(32);
    DDInterface* d = at.display.get();
    // A freshly created image has no pixels yet and counts as transparent: its first fill is software.
    DDImage fresh(d);
    fresh.Create(8, 8);
    fresh.FillRect(Rect(0, 0, 8, 8), Color(1, 2, 3), 0);
    EXPECT_EQ(fresh.mSurface, nullptr);
    ASSERT_NE(fresh.mBits, nullptr);

    auto img = OpaqueImage(d, 8, 8, 0xFF102030);
    img->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), 0);
    ASSERT_NE(img->mSurface, nullptr);
    EXPECT_EQ(img->mBits, nullptr);
    // A software draw brings the pixels back and drops the surface.
    img->ClearRect(Rect(4, 4, 1, 1));
    EXPECT_EQ(img->mSurface, nullptr);
    ASSERT_NE(img->mBits, nullptr);
    EXPECT_EQ(img->mBits[0], 0xFFFE0000u);
    EXPECT_EQ(img->mBits[7], 0xFF102030u);
    // The cleared pixel is transparent now, so the next fill stays in software.
    img->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 0), 0);
    EXPECT_EQ(img->mSurface, nullptr);
    // Create on an image with a surface drops the surface and keeps the transparency flags.
    auto other2 = OpaqueImage(d, 8, 8, 0xFF102030);
    other2->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 0), 0);
    ASSERT_NE(other2->mSurface, nullptr);
    other2->Create(4, 4);
    EXPECT_EQ(other2->mSurface, nullptr);
    EXPECT_FALSE(other2->mHasTrans);

    // Translucent pixels never reach a surface.
    auto alpha = OpaqueImage(d, 4, 4, 0x80FFFFFF);
    alpha->FillRect(Rect(0, 0, 2, 2), Color(0, 0, 255), 0);
    EXPECT_EQ(alpha->mSurface, nullptr);
    EXPECT_EQ(alpha->mBits[0] & 0xFF, 0xFFu);

    // Draw modes other than normal and additive draw nothing and keep the pixels.
    auto other = OpaqueImage(d, 4, 4, 0xFF000000);
    other->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 2);
    ASSERT_NE(other->mBits, nullptr);
    EXPECT_EQ(other->mBits[0], 0xFF000000u);
}

// A glyph image whose pixels have just been replaced (a font's white-only layer, turned into alpha levels)
// and whose first draw is an enlarged one keeps its transparent pixels out: it is no opaque picture to
// copy onto the surface. Drawn at its own size or enlarged, with either kind of stretch.
TEST(DDImageSurface, AnEnlargedGlyphOfChangedPixelsKeepsItsTransparency) {
    for (bool fast : {true, false})
        for (float scale : {1.0f, 1.5f}) {
            DisplayAt at(32);
            DDInterface* d = at.display.get();
            auto screen = OpaqueImage(d, 64, 48, 0xFF102030);
            screen->FillRect(Rect(0, 0, 1, 1), Color(0x10, 0x20, 0x30), 0); // the screen draws on its surface
            ASSERT_NE(screen->mSurface, nullptr);
            DDImage glyph(d);
            std::vector<uint32_t> px(20 * 20, 0x00FFFFFF);
            for (int y = 5; y < 15; ++y)
                for (int x = 8; x < 12; ++x)
                    px[static_cast<size_t>(y) * 20 + x] = 0xFFFFFFFF;
            glyph.SetBits(px.data(), 20, 20, false);
            Graphics g(screen.get());
            g.SetFastStretch(fast);
            g.SetScale(scale, scale, 0, 0);
            g.DrawImage(&glyph, 0, 0);
            int changed = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    changed += Raw(screen.get(), x, y) != 0x102030u;
            // The glyph's 4x10 opaque bar, enlarged (filtered stretch adds a blended rim)
            const int bar = static_cast<int>(4 * scale) * static_cast<int>(10 * scale);
            EXPECT_GE(changed, bar) << (fast ? "fast " : "filtered ") << scale;
            EXPECT_LE(changed, (static_cast<int>(4 * scale) + 2) * (static_cast<int>(10 * scale) + 2))
                << (fast ? "fast " : "filtered ") << scale;
        }
}

TEST(DDImageSurface, LocksAreCounted) {
    DisplayAt at(16);
    auto img = OpaqueImage(at.display.get(), 4, 4);
    ASSERT_TRUE(img->LockSurface());
    ASSERT_TRUE(img->LockSurface());
    EXPECT_EQ(img->mLockCount, 2);
    img->UnlockSurface();
    auto* surface = static_cast<DDSurface*>(img->mSurface->GetSurface());
    EXPECT_TRUE(surface->IsLocked());
    img->UnlockSurface();
    EXPECT_FALSE(surface->IsLocked());
    EXPECT_EQ(img->mLockCount, 0);
}

TEST(DDImageSurface, FailedLockKeepsTheSoftwarePixels) {
    DisplayAt at(32);
    auto img = OpaqueImage(at.display.get(), 4, 4, 0xFF336699);
    // The surface is made (its first lock fills it), the drawing lock then fails.
    DDFaults::Set("Lock", DDERR_SURFACELOST, 1);
    img->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    DDFaults::Clear();
    ASSERT_NE(img->mBits, nullptr);
    EXPECT_EQ(img->mBits[5], 0xFF336699u);
    EXPECT_EQ(img->GetBits()[5], 0xFF336699u);
}

TEST(DDImageSurface, DetachedImageDrawsNothing) {
    DisplayAt at(32);
    DDImage img(at.display.get());
    img.RecreateSurface(nullptr);
    EXPECT_EQ(img.mWidth, 0);
    EXPECT_TRUE(img.mNoLock);
    img.SetTransparencyFlags(false, false);
    img.FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    EXPECT_EQ(img.mSurface, nullptr);
}

TEST(DDImageSurface, ReadsAnAllOnes565PixelBack) {
    DisplayAt at(16);
    auto img = OpaqueImage(at.display.get(), 2, 1, 0xFFFFFFFF);
    img->FillRect(Rect(0, 0, 2, 1), Color(255, 255, 255), 0);
    EXPECT_EQ(Raw(img.get(), 0, 0), 0xFFFFu);
    uint32_t* bits = img->GetBits();
    EXPECT_EQ(bits[0], 0xFFF8FCF8u);
    EXPECT_EQ(bits[2], MemoryImage::kGuardWord);
}

// System-font text reaches a display image's surface through the wrapper's device context.
TEST(DDImageSurface, DeviceContextDrawsTextOnTheSurface) {
    DisplayAt at(16);
    auto img = OpaqueImage(at.display.get(), 40, 20);
    img->FillRect(Rect(0, 0, 40, 20), Color(0, 0, 0), 0);
    ASSERT_NE(img->mSurface, nullptr);
    auto font = Platform::FontFace::Open("Tahoma", 14, {});
    ASSERT_TRUE(font);
    void* handle = img->mSurface->GetDC();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(img->mSurface->GetDC(), nullptr); // one context at a time
    auto* dc = static_cast<SurfaceDC*>(handle);
    dc->SelectFont(font.get());
    dc->SetTextColor(0xFFFFFF);
    dc->SetBkMode(SurfaceDC::BK_TRANSPARENT);
    dc->TextOut(2, 2, L"Wl");
    img->mSurface->ReleaseDC(handle);
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            lit += Raw(img.get(), x, y) != 0;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(Raw(img.get(), 39, 19), 0u);
}

TEST(DDImageSurface, CopiesBetweenSurfacesOfDifferentSizesStayInside) {
    DisplayAt at(32);
    auto big = OpaqueImage(at.display.get(), 8, 8, 0xFF00FF00);
    auto small = OpaqueImage(at.display.get(), 3, 3, 0xFF0000FF);
    big->FillRect(Rect(0, 0, 1, 1), Color(0, 255, 0), 0);
    small->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 255), 0);
    // Device copy of the small surface at the big one's corner, partly outside: refused, nothing written.
    big->Blt(small.get(), 6, 6, Rect(0, 0, 3, 3), Color(255, 255, 255), 0);
    EXPECT_EQ(Raw(big.get(), 7, 7), 0x00FF00u);
    big->Blt(small.get(), 5, 5, Rect(0, 0, 3, 3), Color(255, 255, 255), 0);
    EXPECT_EQ(Raw(big.get(), 7, 7), 0x0000FFu);
    // Reading back a surface smaller than the image's size fills only what exists.
    small->mWidth = 6;
    small->mHeight = 6;
    uint32_t* bits = small->GetBits();
    EXPECT_EQ(bits[0], 0xFF0000FEu); // an opaque 32-bit fill writes 254 for 255
    EXPECT_EQ(bits[5], 0xFF000000u);
    EXPECT_EQ(bits[36], MemoryImage::kGuardWord);
}

// Every pixel of an image's surface.
std::vector<uint32_t> SurfacePixels(DDImage* img) {
    std::vector<uint32_t> out;
    if (!img->LockSurface()) return out;
    const DDSURFACEDESC& d = img->mLockedSurfaceDesc;
    for (int y = 0; y < img->mHeight; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
        for (int x = 0; x < img->mWidth; ++x) {
            uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            out.push_back(v);
        }
    }
    img->UnlockSurface();
    return out;
}

// A stretch onto a surface drawn under a clip samples the source rectangle mapped onto the clipped part,
// in steps over that part (which a whole draw would place a little otherwise). Source 3 x 1 (or its top
// row) onto (0, 0, 9, 1) clipped from x = 3: the mapped rectangle starts at column 1 (unmirrored) and is
// 2 wide; the nearest stretch steps (int)(2 x 65536 / 6) = 21845 a pixel from (int)(1 x 65536); the
// filtered one of a black-and-white source 2 wide onto (0, 0, 4, 1) clipped from x = 1 maps 0.5 to 2 and
// interpolates at 0.5, 0.75 and 1.0: 128, 192, 255, which a temporary image keeps as 127, 191, 254.
TEST(DDImageSurface, StretchUnderAClipSamplesTheMappedSourceOfItsPart) {
    // The image's pixels on the surface keep no alpha; the fill that puts them there weighs 255 as 254.
    constexpr uint32_t kBack = 0x00203040, kFill = 0x001F2F3F, kA = 0xFF102030, kB = 0xFF405060,
                       kC = 0xFF708090;
    struct Case {
        const char* what;
        std::vector<uint32_t> source;
        int sourceWidth, sourceHeight;
        Rect src, dest, clip;
        bool fast, mirror;
        std::vector<uint32_t> row; // surface row 0, x = 0 to 8
    };
    const uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    const Case cases[] = {
        {"nearest",
         {kA, kB, kC},
         3,
         1,
         Rect(0, 0, 3, 1),
         Rect(0, 0, 9, 1),
         Rect(3, 0, 20, 20),
         true,
         false,
         {kFill, kBack, kBack, kB, kB, kB, kB, kC, kC}},
        {"nearest mirrored",
         {kA, kB, kC},
         3,
         1,
         Rect(0, 0, 3, 1),
         Rect(0, 0, 9, 1),
         Rect(3, 0, 20, 20),
         true,
         true,
         {kFill, kBack, kBack, kB, kB, kA, kA, kA, kA}},
        {"filtered, resampled into the surface",
         {kBlack, kWhite},
         2,
         1,
         Rect(0, 0, 2, 1),
         Rect(0, 0, 4, 1),
         Rect(1, 0, 20, 20),
         false,
         false,
         {kFill, 0xFF7F7F7F, 0xFFBFBFBF, 0xFFFEFEFE, kBack, kBack, kBack, kBack, kBack}},
        // A transparent row below the one drawn: not wholly opaque, through a temporary image.
        {"filtered, through a temporary image",
         {kBlack, kWhite, 0, 0},
         2,
         2,
         Rect(0, 0, 2, 1),
         Rect(0, 0, 4, 1),
         Rect(1, 0, 20, 20),
         false,
         false,
         {kFill, 0xFF7F7F7F, 0xFFBFBFBF, 0xFFFEFEFE, kBack, kBack, kBack, kBack, kBack}},
    };
    DisplayAt at(32);
    for (const Case& c : cases) {
        auto src = Source(c.sourceWidth, c.sourceHeight, c.source);
        auto img = OpaqueImage(at.display.get(), 9, 2, 0xFF203040);
        img->FillRect(Rect(0, 0, 1, 1), Color(0x20, 0x30, 0x40), 0); // onto its surface
        img->StretchBlt(src.get(), c.dest, c.src, c.clip, Color::White, 0, c.fast, c.mirror);
        const std::vector<uint32_t> px = SurfacePixels(img.get());
        ASSERT_EQ(px.size(), 18u) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(px.begin(), px.begin() + 9), c.row) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(px.begin() + 9, px.end()), std::vector<uint32_t>(9, kBack)) << c.what;
    }
}

} // namespace
} // namespace Sorvan
