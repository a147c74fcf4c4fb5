#pragma once
#include <SDL.h>

namespace Sorvan {

// The one fixed mapping from SDL keys to virtual-key codes. Demo files store
// these codes, so entries are never changed, only added. 0 = no code.
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// Whether the key counts as an extended key (lParam bit 24).
bool IsExtendedKey(SDL_Scancode scancode);

} // namespace Sorvan
