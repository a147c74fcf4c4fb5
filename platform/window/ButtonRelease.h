#pragma once
#include <cstdint>

namespace Sorvan::WindowSystem {

// Waits, at most maxMs, for the mouse buttons held down to be let go, and has the window system read
// the release. A window destroyed with a button down takes the release with it (the display server
// sends it to the window that took the press); the window system would then keep the button down and
// take the next press for none. False when a button is still held.
bool AwaitButtonsReleased(uint32_t maxMs);

} // namespace Sorvan::WindowSystem
