// A window that shows a picture fitted into its client without SDL's renderer (the 3-D device's) gives
// its pointer in the picture's terms exactly as a window whose renderer has that logical size does.
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "tests/support/SdlBlockReuse.h"
#include "tests/support/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

TEST(ShownPicture, ThePointerIsMappedAsTheRenderersLogicalSizeMapsIt) {
    ASSERT_TRUE(WindowSystem::Init());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlBlockReuse reuse;
    constexpr int kW = 800, kH = 600;
    Window* drawn = Window::Create(L"renderer", 0, WS_POPUP, 0, 0, kW, kH, &WindowSystem::DefWindowProc);
    Window* shown = Window::Create(L"shown", 0, WS_POPUP, 0, 0, kW, kH, &WindowSystem::DefWindowProc);
    ASSERT_TRUE(drawn && drawn->Sdl() && shown && shown->Sdl());
    SDL_Renderer* renderer = SDL_CreateRenderer(drawn->Sdl(), -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr);
    shown->SetShownPicture(kW, kH);
    const struct {
        int width, height;
    } clients[] = {{kW, kH}, {640, 480}, {1000, 750}, {1000, 500}, {640, 600}, {333, 211}};
    for (const auto& c : clients) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SDL_SetWindowSize(drawn->Sdl(), c.width, c.height);
        SDL_SetWindowSize(shown->Sdl(), c.width, c.height);
        // The renderer's view follows its window's size when its logical size is set again.
        ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, 0, 0), 0);
        ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, kW, kH), 0);
        const int xs[] = {0, 1, c.width / 7, c.width / 2, c.width - 2, c.width - 1};
        const int ys[] = {0, 3, c.height / 3, c.height / 2, c.height - 1};
        for (int x : xs) {
            for (int y : ys) {
                SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
                int wantX = 0, wantY = 0, gotX = 0, gotY = 0;
                ASSERT_TRUE(PointerMessageAt(drawn, x, y, wantX, wantY));
                ASSERT_TRUE(PointerMessageAt(shown, x, y, gotX, gotY));
                EXPECT_EQ(gotX, wantX);
                EXPECT_EQ(gotY, wantY);
            }
        }
    }
    // Without a picture the client's points are the window's own.
    shown->SetShownPicture(0, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(PointerMessageAt(shown, 300, 200, x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    SDL_DestroyRenderer(renderer);
    Window::Destroy(shown);
    Window::Destroy(drawn);
}

} // namespace
} // namespace Sorvan::Test
