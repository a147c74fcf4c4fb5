#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "tests/support/SdlBlockReuse.h"
#include "tests/support/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

// A window destroyed takes the renderer that drew into it along. Left behind, that renderer keeps
// watching the input of whatever window comes to sit at the gone one's address, and scales its pointer
// to its own picture: a click then lands far from the pointer.
TEST(WindowLifetime, ARendererGoesWithItsWindow) {
    ASSERT_TRUE(WindowSystem::Init());
    // The software renderer draws into a plain framebuffer. Left to itself, SDL would back it with a
    // GL texture and unload the GL library with the window, and what the driver allocated on loading
    // would outlive the unloaded library, where no suppression can name it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlBlockReuse reuse;
    Window* first = Window::Create(L"first", 0, WS_POPUP, 0, 0, 800, 600, &WindowSystem::DefWindowProc);
    SDL_Window* place = first->Sdl();
    ASSERT_NE(place, nullptr);
    SDL_Renderer* renderer = SDL_CreateRenderer(place, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr);
    // A picture a quarter of the window's size: four window pixels to a picture pixel.
    ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, 200, 150), 0);
    int x = 0, y = 0;
    ASSERT_TRUE(PointerMessageAt(first, 400, 300, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 75);
    Window::Destroy(first);

    Window* second = Window::Create(L"second", 0, WS_POPUP, 0, 0, 800, 600, &WindowSystem::DefWindowProc);
    ASSERT_EQ(second->Sdl(), place) << "the new window sits where the gone one sat";
    ASSERT_TRUE(PointerMessageAt(second, 400, 300, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    Window::Destroy(second);
}

} // namespace
} // namespace Sorvan::Test
