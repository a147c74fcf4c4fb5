#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RotateSupport.h"
#include "tests/framework/graphics/PixelTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorvan;
using namespace Sorvan::Testing;

TEST(Stretch, SourceMapping) {
    Rect d;
    RectD m;
    ASSERT_TRUE(
        MemoryImage::StretchBltClipPoints(d, m, Rect(-10, 0, 40, 20), Rect(0, 0, 20, 10), Rect(0, 0, 25, 5)));
    EXPECT_EQ(d, Rect(0, 0, 25, 5));
    EXPECT_EQ(m, RectD(5, 0, 12.5, 2.5));
    ASSERT_TRUE(MemoryImage::StretchBltMirrorClipPoints(d, m, Rect(-10, 0, 40, 20), Rect(0, 0, 20, 10),
                                                        Rect(0, 0, 25, 5)));
    EXPECT_EQ(m.mX, 2.5); // the part cut on the right comes from the left of the source
    EXPECT_FALSE(
        MemoryImage::StretchBltClipPoints(d, m, Rect(50, 50, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 10, 10)));
}

TEST(Stretch, FilteredGoldens) {
    // Opaque white 2 x 2 to 4 x 4 over opaque black: 254 everywhere.
    auto white = MakeFilled(2, 2, 0xFFFFFFFF);
    auto d = MakeFilled(4, 4, 0xFF000000);
    d->StretchBlt(white.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0, false,
                  false);
    EXPECT_EQ(Pixels(*d), std::vector<uint32_t>(16, 0xFFFEFEFE));

    // 2:1 horizontal reduction of alternating black and white: 126.
    auto stripes = MakeImage(4, 1, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
    auto h = MakeFilled(2, 1, 0xFF000000);
    h->StretchBlt(stripes.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Color::White, 0, false,
                  false);
    EXPECT_EQ(Pixels(*h), std::vector<uint32_t>(2, 0xFF7E7E7E));

    // Same size: (255 x c) >> 8.
    auto src = MakeImage(2, 1, {0xFF804020, 0xFFFF0000});
    auto same = MakeFilled(2, 1, 0xFF000000);
    same->StretchBlt(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Color::White, 0, false,
                     false);
    EXPECT_EQ(Pixels(*same), (std::vector<uint32_t>{0xFF7F3F1F, 0xFFFE0000}));

    // Enlarging reads the last column again at the right edge, never the next row.
    auto edge = MakeImage(2, 2, {0xFF000000, 0xFFFFFFFF, 0x00000000, 0x00000000});
    auto wide = MakeFilled(3, 1, 0xFF000000);
    wide->StretchBlt(edge.get(), Rect(0, 0, 3, 1), Rect(0, 0, 2, 1), Rect(0, 0, 3, 1), Color::White, 0, false,
                     false);
    EXPECT_EQ(Px(*wide, 2, 0), 0xFFFEFEFEu);
}

TEST(Stretch, FastAndMirrored) {
    auto src = MakeImage(2, 1, {0xFF0000FF, 0x8000FF00});
    auto d = MakeFilled(4, 1, 0xFF000000);
    d->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true,
                  false);
    // Opaque pixels land exactly; alpha 128 over black: w = 128, (255 x 128) >> 8 = 127.
    EXPECT_EQ(Pixels(*d), (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFF007F00, 0xFF007F00}));

    auto m = MakeFilled(4, 1, 0xFF000000);
    m->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true,
                  true);
    EXPECT_EQ(Pixels(*m), (std::vector<uint32_t>{0xFF007F00, 0xFF007F00, 0xFF0000FF, 0xFF0000FF}));

    auto mf = MakeFilled(2, 1, 0xFF000000);
    auto pair = MakeImage(2, 1, {0xFF804020, 0xFFFF0000});
    mf->StretchBlt(pair.get(), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Color::White, 0, false,
                   true);
    EXPECT_EQ(Pixels(*mf), (std::vector<uint32_t>{0xFFFE0000, 0xFF7F3F1F}));

    // A fast stretch with a colour draws nothing but counts as a change; a destination outside the clip does
    // not.
    auto t = MakeFilled(4, 1, 0xFF000000);
    int before = t->mBitsChangedCount;
    t->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color(1, 2, 3), 0, true,
                  false);
    EXPECT_EQ(Pixels(*t), std::vector<uint32_t>(4, 0xFF000000));
    EXPECT_EQ(t->mBitsChangedCount, before + 1);
    t->StretchBlt(src.get(), Rect(10, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true,
                  false);
    EXPECT_EQ(t->mBitsChangedCount, before + 1);
}

// A picture with every channel varying, partly transparent where `holes`; destinations opaque or see-through.
std::unique_ptr<MemoryImage> GrainPicture(int w, int h, uint32_t seed, bool holes) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (uint32_t& p : px) {
        seed = seed * 1103515245u + 12345u;
        p = seed >> 8 | 0xFF000000u;
        if (holes && (seed >> 29) == 0) p &= 0x7FFFFFFFu;
    }
    return MakeImage(w, h, px);
}

uint64_t Fnv(MemoryImage& img) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : Pixels(img))
        h = (h ^ p) * 1099511628211ull;
    return h;
}

TEST(Stretch, FilteredResultsOfWholePictures) {
    // Hashes of every output pixel, fixed from the row-by-row accumulating version: the frame copy of the
    // replay video (800 x 600 to 640 x 480) and the other scales, mirrored and clipped ones among them.
    struct Case {
        const char* what;
        int srcW, srcH, dstW, dstH;
        Rect dest, src, clip;
        bool opaqueDest, holes, mirror;
        uint64_t hash;
    };
    const Case cases[] = {
        {"frame copy over opaque", 800, 600, 640, 480, Rect(0, 0, 640, 480), Rect(0, 0, 800, 600),
         Rect(0, 0, 640, 480), true, false, false, 7248343685348556431ull},
        {"frame copy over clear", 800, 600, 640, 480, Rect(0, 0, 640, 480), Rect(0, 0, 800, 600),
         Rect(0, 0, 640, 480), false, true, false, 17166237053790709149ull},
        {"same size", 64, 48, 64, 48, Rect(0, 0, 64, 48), Rect(0, 0, 64, 48), Rect(0, 0, 64, 48), true, true,
         false, 9120675710303678760ull},
        {"odd shrink, clipped, mirrored", 97, 61, 50, 40, Rect(-7, 3, 45, 29), Rect(5, 2, 80, 55),
         Rect(0, 0, 40, 30), true, true, true, 503773734701718814ull},
        {"enlarge both", 13, 9, 60, 50, Rect(2, 1, 57, 41), Rect(0, 0, 13, 9), Rect(0, 0, 60, 50), false,
         true, false, 7103439668130160531ull},
        {"wider, shorter", 20, 40, 70, 30, Rect(0, 0, 70, 17), Rect(1, 3, 18, 35), Rect(0, 0, 70, 30), true,
         false, false, 8915038925009004971ull},
        {"backdrop doubled over opaque", 200, 150, 400, 300, Rect(0, 0, 400, 300), Rect(0, 0, 200, 150),
         Rect(0, 0, 400, 300), true, false, false, 9443569762350090806ull},
        // Enlarged under a clip: the pixels of the same draw made whole on a larger image, cut to the clip
        // (the enlarge step once came from the clipped part and gave 13684762698527530376).
        {"doubled, clipped, mirrored, over clear", 31, 23, 70, 50, Rect(-3, 2, 62, 46), Rect(0, 0, 31, 23),
         Rect(0, 0, 60, 40), false, true, true, 3347917462604360614ull},
    };
    for (const Case& c : cases) {
        auto src = GrainPicture(c.srcW, c.srcH, 7, c.holes);
        auto d = c.opaqueDest ? GrainPicture(c.dstW, c.dstH, 99, false) : MakeFilled(c.dstW, c.dstH, 0);
        d->StretchBlt(src.get(), c.dest, c.src, c.clip, Color::White, 0, false, c.mirror);
        EXPECT_EQ(Fnv(*d), c.hash) << c.what;
    }
}

TEST(Stretch, FilteredResultsOfTranslucentPictures) {
    // Every alpha in the source and under it, faint ones included: the blend's alpha and weight for each
    // pair, shrinking and enlarging. Hashes fixed from the pixel-at-a-time blend.
    auto translucent = [](int w, int h, uint32_t seed) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (uint32_t& p : px) {
            seed = seed * 1103515245u + 12345u;
            p = seed >> 8 | (seed << 24);
        }
        return MakeImage(w, h, px);
    };
    struct Case {
        int srcW, srcH, dstW, dstH;
        uint64_t hash;
    } cases[] = {{83, 61, 37, 29, 6280682728320530891ull}, {23, 17, 67, 45, 4459530591734655221ull}};
    for (const Case& c : cases) {
        auto src = translucent(c.srcW, c.srcH, 5);
        auto d = translucent(c.dstW, c.dstH, 77);
        Rect whole(0, 0, c.dstW, c.dstH);
        d->StretchBlt(src.get(), whole, Rect(0, 0, c.srcW, c.srcH), whole, Color::White, 0, false, false);
        EXPECT_EQ(Fnv(*d), c.hash) << c.srcW << "x" << c.srcH << " to " << c.dstW << "x" << c.dstH;
    }
}

TEST(Rotate, BoundsOfTheTurnedSource) {
    struct Case {
        const char* what;
        double pivotX, pivotY, width, height, angle, centerX, centerY;
        RectD bounds;
    };
    const double half = std::sqrt(2.0);
    const Case cases[] = {
        {"unturned, corner pivot", 10, 20, 4, 3, 0, 0, 0, RectD(10, 20, 4, 3)},
        {"unturned, centre pivot", 12, 21.5, 4, 3, 0, 2, 1.5, RectD(10, 20, 4, 3)},
        {"quarter turn about the centre swaps the sides", 12, 21.5, 4, 3, M_PI / 2, 2, 1.5,
         RectD(10.5, 19.5, 3, 4)},
        {"quarter turn about the corner lifts the right edge", 0, 0, 4, 3, M_PI / 2, 0, 0,
         RectD(0, -4, 3, 4)},
        {"negative quarter turn lowers it", 0, 0, 4, 3, -M_PI / 2, 0, 0, RectD(-3, 0, 3, 4)},
        {"half turn about the corner", 10, 20, 4, 3, M_PI, 0, 0, RectD(6, 17, 4, 3)},
        {"eighth turn of a square reaches its half-diagonal", 5, 5, 2, 2, M_PI / 4, 1, 1,
         RectD(5 - half, 5 - half, 2 * half, 2 * half)},
        {"pivot outside the source", 0, 0, 2, 2, M_PI, -1, 0, RectD(-3, -2, 2, 2)},
    };
    for (const Case& c : cases) {
        RectD r = RotatedBounds(c.pivotX, c.pivotY, c.width, c.height, c.angle, c.centerX, c.centerY);
        EXPECT_NEAR(r.mX, c.bounds.mX, 1e-9) << c.what;
        EXPECT_NEAR(r.mY, c.bounds.mY, 1e-9) << c.what;
        EXPECT_NEAR(r.mWidth, c.bounds.mWidth, 1e-9) << c.what;
        EXPECT_NEAR(r.mHeight, c.bounds.mHeight, 1e-9) << c.what;
    }
}

TEST(Rotate, WholePixelPositionAndRange) {
    // BltF at a whole-pixel position: w00 = 254, others 0; 255 becomes 253; first and last column and the
    // last row are not drawn.
    auto src = MakeFilled(4, 3, 0xFFFFFFFF);
    auto d = MakeFilled(6, 5, 0xFF000000);
    d->BltF(src.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color::White, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool drawn = y >= 1 && y <= 2 && x >= 2 && x <= 3;
            EXPECT_EQ(Px(*d, x, y), drawn ? 0xFFFDFDFDu : 0xFF000000u) << x << "," << y;
        }
}

TEST(Rotate, QuarterTurnAndColours) {
    // A positive quarter turn moves the right half of the picture to the top.
    std::vector<uint32_t> px(64, 0xFF000000);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            px[y * 8 + x] = 0xFFFFFFFF;
    auto src = MakeImage(8, 8, px);
    auto d = MakeFilled(16, 16, 0xFF000000);
    d->BltRotated(src.get(), 4, 4, nullptr, Rect(0, 0, 16, 16), Color::White, 0, M_PI / 2, 4.0f, 4.0f);
    int top = 0, bottom = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((Px(*d, x, y) & 0xFF) > 200)
                (y <= 8 ? top : bottom)++; // row 8 samples source column 4 exactly
    EXPECT_GT(top, 10);
    EXPECT_EQ(bottom, 0);

    // Outside the clip: no change counted.
    auto e = MakeFilled(4, 4, 0xFF000000);
    int before = e->mBitsChangedCount;
    e->BltRotated(src.get(), 40, 40, nullptr, Rect(0, 0, 4, 4), Color::White, 0, 0.3, 0, 0);
    EXPECT_EQ(e->mBitsChangedCount, before);

    // Transparent source: sA = 0 leaves the destination alone in both modes.
    auto clear = MakeFilled(4, 4, 0x00FFFFFF);
    for (int mode : {0, 1}) {
        auto f = MakeFilled(6, 6, 0xFF102030);
        f->BltF(clear.get(), 1, 1, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, mode);
        EXPECT_EQ(Pixels(*f), std::vector<uint32_t>(36, 0xFF102030));
    }

    // Additive (any mode but 0), white: T[d + S] with S = (c x 254) >> 8.
    auto grey = MakeFilled(4, 3, 0xFF646464);
    auto g = MakeFilled(6, 5, 0xFF101010);
    g->BltF(grey.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color::White, 2);
    EXPECT_EQ(Px(*g, 2, 1), 0xFF101010u + 0x00636363u);
    // Normal with a colour: weights times colour alpha; channel (S x (k + 1)) >> 8.
    auto col = MakeFilled(6, 5, 0xFF000000);
    col->BltF(grey.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color(255, 127, 0, 255), 0);
    // w00 = (254 x 255) >> 8 = 253 (opaque, sA >= 251), sum 100 x 253 >> 8 = 98 green -> (98 x 128) >> 8 =
    // 49; red (100 x 253 x 256) >> 16 = 98.
    EXPECT_EQ(Px(*col, 2, 1), 0xFF623100u);
}

// The part of a stretch drawn under a clip: what the whole draw gives inside the clip, what lay there
// outside it. The game redraws only the changed areas, so a partial redraw must match a whole one.
TEST(Stretch, ClippedPixelsEqualTheWholeDraw) {
    struct Case {
        const char* what;
        int srcW, srcH;
        Rect src, dest;
        bool fast, mirror, holes;
    };
    const Case cases[] = {
        {"enlarge", 13, 9, Rect(0, 0, 13, 9), Rect(3, 2, 57, 41), false, false, true},
        {"enlarge a part of a larger picture", 40, 30, Rect(7, 5, 11, 8), Rect(1, 4, 50, 37), false, false,
         false},
        {"slight enlargement", 60, 40, Rect(2, 1, 55, 37), Rect(0, 0, 61, 43), false, false, false},
        {"shrink a part", 97, 61, Rect(5, 2, 80, 55), Rect(2, 3, 45, 29), false, false, true},
        {"wider and shorter", 20, 40, Rect(1, 3, 18, 35), Rect(4, 1, 55, 17), false, false, false},
        {"enlarge mirrored", 31, 23, Rect(3, 2, 17, 13), Rect(2, 2, 59, 40), false, true, true},
        {"shrink mirrored", 97, 61, Rect(0, 0, 97, 61), Rect(1, 1, 43, 37), false, true, false},
        {"nearest enlarge", 31, 23, Rect(2, 3, 17, 13), Rect(1, 2, 59, 44), true, false, true},
        {"nearest shrink", 97, 61, Rect(5, 2, 80, 55), Rect(2, 3, 45, 29), true, false, false},
        {"nearest mirrored", 31, 23, Rect(2, 3, 17, 13), Rect(1, 2, 59, 44), true, true, false},
    };
    for (const Case& c : cases) {
        const int dw = c.dest.mX + c.dest.mWidth + 3, dh = c.dest.mY + c.dest.mHeight + 3;
        auto src = GrainPicture(c.srcW, c.srcH, 7, c.holes);
        auto whole = GrainPicture(dw, dh, 99, false);
        const std::vector<uint32_t> under = Pixels(*whole);
        whole->StretchBlt(src.get(), c.dest, c.src, Rect(0, 0, dw, dh), Color::White, 0, c.fast, c.mirror);
        const std::vector<uint32_t> drawn = Pixels(*whole);
        const Rect& d = c.dest;
        const int right = d.mX + d.mWidth, bottom = d.mY + d.mHeight;
        const Rect clips[] = {
            Rect(d.mX + 5, d.mY, d.mWidth, d.mHeight),     // the left edge cut in
            Rect(d.mX, d.mY + 7, d.mWidth, d.mHeight),     // the top edge cut in
            Rect(d.mX, d.mY, d.mWidth - 9, d.mHeight - 4), // right and bottom cut in
            Rect(d.mX + 11, d.mY + 6, 17, 9),              // inside, every edge cut
            Rect(d.mX + 13, d.mY + 8, 1, 1),               // one pixel
            Rect(right - 1, bottom - 1, 1, 1),             // the far corner's pixel
            Rect(right - 3, d.mY, 3, d.mHeight),           // the far columns
            Rect(d.mX, bottom - 2, d.mWidth, 2),           // the far rows
        };
        for (const Rect& clip : clips) {
            auto part = GrainPicture(dw, dh, 99, false);
            part->StretchBlt(src.get(), c.dest, c.src, clip, Color::White, 0, c.fast, c.mirror);
            const std::vector<uint32_t> got = Pixels(*part);
            int wrong = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    size_t i = static_cast<size_t>(y) * dw + x;
                    bool inClip = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY &&
                                  y < clip.mY + clip.mHeight;
                    uint32_t want = inClip ? drawn[i] : under[i];
                    if (got[i] != want && wrong++ == 0) firstX = x, firstY = y;
                }
            EXPECT_EQ(wrong, 0) << c.what << ", clip " << clip.mX << "," << clip.mY << " " << clip.mWidth
                                << "x" << clip.mHeight << ": first at " << firstX << "," << firstY;
        }
    }
}
