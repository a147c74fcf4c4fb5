#include "platform/window/MessageIds.h"
#include "platform/window/WindowGeometry.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Sorvan::Test {
namespace {

constexpr uint32_t kWindowed = 0x82CA0000u;

TEST(GeometryTest, FrameAroundTheClient) {
    EXPECT_EQ(AdjustWindowRect(WinRect{0, 0, 640, 480}, kWindowed), (WinRect{-3, -22, 643, 483}));
    EXPECT_EQ(AdjustWindowRect(WinRect{0, 0, 640, 480}, kWindowed | WS_THICKFRAME),
              (WinRect{-4, -23, 644, 484}));
    EXPECT_EQ(AdjustWindowRect(WinRect{0, 0, 640, 480}, WS_POPUP | WS_VISIBLE), (WinRect{0, 0, 640, 480}));
}

TEST(GeometryTest, CentredWithGoldenSectionAbove) {
    WinRect work{0, 0, 1024, 768};
    WinRect r = AdjustWindowRect(WinRect{0, 0, 640, 480}, kWindowed);
    int x = 0, y = 0;
    CenterInWorkArea(r.Width(), r.Height(), work, x, y);
    EXPECT_EQ(x, (1024 - 646) / 2);
    EXPECT_EQ(y, static_cast<int>((768 - 505) * 0.382));
    EXPECT_EQ(y, 100);
    // A work area that does not start at 0 (a panel on the left and top).
    CenterInWorkArea(646, 505, WinRect{40, 30, 1024, 768}, x, y);
    EXPECT_EQ(x, 40 + (984 - 646) / 2);
    EXPECT_EQ(y, 30 + static_cast<int>((738 - 505) * 0.382));
}

TEST(GeometryTest, PreferredPositionIsKeptInsideTheWorkArea) {
    WinRect work{0, 0, 1024, 768};
    const struct {
        int px, py, x, y;
    } cases[] = {
        {100, 120, 100, 120},                        // inside: kept
        {-500, -9, 4, 4},                            // left and above: 4 pixels in
        {2000, 2000, 1024 - 4 - 646, 768 - 4 - 505}, // right and below
        {374, 259, 374, 259},                        // right edge at 1020 - 1: kept
        {375, 260, 374, 259},                        // touching the 4-pixel margin moves it
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        ClampToWorkArea(c.px, c.py, 646, 505, work, x, y);
        EXPECT_EQ(x, c.x) << c.px;
        EXPECT_EQ(y, c.y) << c.py;
    }
}

TEST(GeometryTest, WindowedClientSizes) {
    const struct {
        int width, height;
        bool fixed;
        AspectRatio ratio;
        bool big;
        int screenH, preferredH, workH;
        int w, h;
    } cases[] = {
        {640, 480, false, {4, 3}, false, 768, -1, 738, 640, 480},
        {800, 600, true, {16, 10}, false, 768, -1, 738, 960, 600},
        // Big window on a 1200-pixel screen with art 1200 high: 3/4 of the screen.
        {1600, 1200, false, {4, 3}, true, 1200, -1, 1170, 1200, 900},
        // ... and never more than 0.9 of the work area.
        {1600, 1200, false, {4, 3}, true, 1200, -1, 900, 1080, 810},
        // A preferred height replaces the 3/4 rule but not the work-area limit.
        {1600, 1200, false, {4, 3}, true, 1200, 1100, 1170, 1404, 1053},
        {1600, 1200, false, {4, 3}, true, 1200, 700, 1170, 933, 700},
        {1600, 1200, true, {16, 9}, true, 1200, -1, 1170, 1600, 900},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        WindowedClientSize(c.width, c.height, c.fixed, c.ratio, c.big, c.screenH, c.preferredH, c.workH, w,
                           h);
        EXPECT_EQ(w, c.w) << c.width << "x" << c.height << " pref " << c.preferredH << " work " << c.workH;
        EXPECT_EQ(h, c.h) << c.width << "x" << c.height << " pref " << c.preferredH << " work " << c.workH;
    }
}

TEST(GeometryTest, KeepClientAspectWhileSizing) {
    // A 646x505 window (640x480 client) proposed at 846x505: the height follows.
    WinRect cur{100, 100, 746, 605};
    int x = 100, y = 100, cx = 846, cy = 505;
    ASSERT_TRUE(KeepClientAspect(cur, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 1920, 1080));
    EXPECT_EQ(cx, 846);
    EXPECT_EQ(cy, 480 * 840 / 640 + 25); // client 840 x 630
    // Growing past the screen: limited to the screen height.
    x = 100, y = 100, cx = 1846, cy = 505;
    ASSERT_TRUE(KeepClientAspect(cur, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 3000, 1080));
    EXPECT_EQ(cy, 1080 + 25);
    EXPECT_EQ(cx, 1440 + 6);
    // A move with the same shape is left alone.
    x = 300, y = 300, cx = 646, cy = 505;
    EXPECT_FALSE(KeepClientAspect(cur, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 1920, 1080));
    EXPECT_EQ(cx, 646);
    // Outside the virtual screen nothing is touched.
    x = -50, y = 0, cx = 846, cy = 505;
    EXPECT_FALSE(KeepClientAspect(cur, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 1920, 1080));
    x = 100, y = 100, cx = 1846, cy = 505;
    EXPECT_FALSE(KeepClientAspect(cur, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 1920, 1080));
    // A taller proposal widens the window; pushed back when it would reach past the virtual screen.
    WinRect right{1200, 0, 1846, 505};
    x = 2000, y = 0, cx = 646, cy = 805;
    ASSERT_TRUE(KeepClientAspect(right, 640, 480, x, y, cx, cy, AspectRatio{4, 3}, 1920, 1080, 3000, 1080));
    EXPECT_EQ(cx, 1046);
    EXPECT_EQ(cy, 805);
    EXPECT_EQ(x, 3000 - 1046);
}

TEST(GeometryTest, SizingOnlyFromTheBottomRightCorner) {
    WinRect cur{100, 100, 746, 605};
    for (uint64_t edge = 1; edge <= 8; ++edge) {
        WinRect p{90, 90, 800, 650};
        bool sized = SizeFromCorner(edge, cur, 640, 480, p, AspectRatio{4, 3}, 1920, 1080);
        if (edge == WMSZ_BOTTOMRIGHT) {
            EXPECT_TRUE(sized);
            // Proposed client 704 x 535 -> 713 x 534 keeps 4:3.
            EXPECT_EQ(p, (WinRect{90, 90, 809, 649}));
        } else {
            EXPECT_FALSE(sized) << edge;
            EXPECT_EQ(p, cur) << edge;
        }
    }
}

TEST(GeometryTest, SizingCorner) {
    EXPECT_TRUE(InSizingCorner(800, 600, 800, 600));
    EXPECT_TRUE(InSizingCorner(790, 590, 800, 600)); // 10 + 10 <= 800 / 40
    EXPECT_FALSE(InSizingCorner(790, 589, 800, 600));
    EXPECT_EQ(ReduceRatio(1600, 1200).num, 4);
    EXPECT_EQ(ReduceRatio(1600, 1200).den, 3);
}

// The picture fitted into a client by the rule the 2-D display's renderer uses for its logical size: the
// area SDL's own software renderer paints for the whole logical picture is the rectangle computed here.
TEST(GeometryTest, APictureIsFittedAsTheRendererFitsItsLogicalSize) {
    const struct {
        int pictureW, pictureH, clientW, clientH;
        WinRect fitted;
    } cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},    // as made
        {800, 600, 640, 480, {0, 0, 640, 480}},    // smaller, same shape
        {800, 600, 1000, 750, {0, 0, 1000, 750}},  // larger, same shape
        {800, 600, 1000, 500, {167, 0, 833, 500}}, // wider: bars left and right
        {800, 600, 640, 600, {0, 60, 640, 540}},   // taller: bars above and below
        {800, 600, 801, 600, {0, 0, 800, 600}},    // one column wider: a bar of one column
        {800, 600, 333, 211, {26, 0, 307, 211}},   // odd sizes round down and centre
        {80, 60, 100, 50, {17, 0, 83, 50}},        {80, 60, 60, 80, {0, 17, 60, 62}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pictureW << "x" << c.pictureH << " in " << c.clientW << "x" << c.clientH);
        EXPECT_EQ(FitPictureInClient(c.pictureW, c.pictureH, c.clientW, c.clientH), c.fitted);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, c.clientW, c.clientH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderSetLogicalSize(renderer, c.pictureW, c.pictureH);
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        // Beyond the picture on every side: what is painted is what the renderer's view lets through.
        const SDL_Rect all{-10, -10, c.pictureW + 20, c.pictureH + 20};
        SDL_RenderFillRect(renderer, &all);
        SDL_RenderPresent(renderer);
        WinRect painted{c.clientW, c.clientH, 0, 0};
        for (int y = 0; y < c.clientH; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                static_cast<size_t>(y) * surface->pitch);
            for (int x = 0; x < c.clientW; ++x) {
                if ((row[x] & 0xFFFFFF) == 0) continue;
                painted.left = std::min(painted.left, x);
                painted.top = std::min(painted.top, y);
                painted.right = std::max(painted.right, x + 1);
                painted.bottom = std::max(painted.bottom, y + 1);
            }
        }
        EXPECT_EQ(painted, c.fitted);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
}
} // namespace
} // namespace Sorvan::Test
