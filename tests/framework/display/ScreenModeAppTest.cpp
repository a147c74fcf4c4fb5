#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/TestApp.h"
#include "tests/support/FakeDisplayBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Sorvan::Test {
namespace {

// The application with its real 2-D display over an in-memory 32-bit desktop.
class ScreenModeApp : public AppTest {
protected:
    ScreenModeApp() {
        fakes.makeDisplay = [](SorvanAppBase* app) { return new DDInterface(app); };
        screen.backend.mDesktopWidth = 1024;
        screen.backend.mDesktopHeight = 768;
        screen.backend.mDesktopBits = 32;
    }
    ScopedBackend screen;
};

// Four cells of distinct colours (lavender, violet, gold, teal) in a picture 37 pixels wide, an odd width
// whose 16-bit rows are not a multiple of four bytes.
constexpr uint32_t kCells[4] = {0xFFD6CAF0, 0xFF4A3480, 0xFFE8B84A, 0xFF3FB8AF};
constexpr int kW = 37, kH = 20;

uint32_t CellAt(int x, int y) {
    return kCells[(x < kW / 2 ? 0 : 1) + (y < kH / 2 ? 0 : 2)];
}

bool Near(uint32_t shown, uint32_t wanted, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The same picture drawn before and after Alt+Enter's switch to full screen (whose surfaces are 16-bit,
// 5-6-5) shows its colours and its rows where they belong in both modes: nothing the images prepared
// for the 32-bit window is used on the 16-bit screen.
TEST_F(ScreenModeApp, APictureKeepsItsColoursAndRowsAcrossTheSwitchToFullScreen) {
    auto app = MakeApp();
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(app->mIsWindowed);
    MemoryImage picture(d->GetGraphicsHost());
    std::vector<uint32_t> pixels(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels[y * kW + x] = CellAt(x, y);
    picture.SetBits(pixels.data(), kW, kH);

    auto drawAndCheck = [&](int tolerance, const char* mode) {
        Graphics g(d->GetScreenImage());
        g.SetColor(Color::Black);
        g.FillRect(0, 0, d->mWidth, d->mHeight);
        g.DrawImage(&picture, 10, 7);
        ASSERT_TRUE(d->Redraw(nullptr)) << mode;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_TRUE(Near(screen.backend.Shown(10 + x, 7 + y), CellAt(x, y), tolerance))
                    << mode << " at " << x << "," << y << ": " << std::hex
                    << screen.backend.Shown(10 + x, 7 + y);
        EXPECT_TRUE(Near(screen.backend.Shown(10 + kW, 7), 0xFF000000, 0)) << mode;
    };
    drawAndCheck(1, "windowed");
    EXPECT_EQ(d->mPrimarySurface->Format().bitCount, 32u);

    app->SetWindowed(false);
    ASSERT_FALSE(app->mIsWindowed);
    ASSERT_EQ(screen.backend.mModeBits, 16);
    const DDSurface* primary = d->mPrimarySurface;
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->Format().greenMask, 0x7E0u);
    EXPECT_EQ(primary->Pitch(), (primary->Width() * 2 + 3) & ~3);
    // 5 and 6 bits a channel: within 8 of the 8-bit colour.
    drawAndCheck(8, "full screen");
    app->Shutdown();
}

} // namespace
} // namespace Sorvan::Test
