#pragma once
// Pointer input as SDL reports it, for tests that run real windows on the headless video driver: the
// events pass every watcher SDL has (a renderer's mapping to its picture included) on their way in.
#include "platform/window/Window.h"

namespace Sorvan::Test {

// The pointer moved to (x, y) over the window's client area.
void PushPointerMove(Window* window, int x, int y);
// The left button went down (or up) at (x, y).
void PushLeftButton(Window* window, int x, int y, bool down);
// Where the window's next pointer message says the pointer is, after SDL reports it at (x, y); false when
// no such message came. Other messages waiting are taken and dropped.
bool PointerMessageAt(Window* window, int x, int y, int& gotX, int& gotY);

} // namespace Sorvan::Test
