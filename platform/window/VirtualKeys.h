#pragma once
#include <cstdint>

namespace Sorvan {

// The one fixed mapping from SDL keys to virtual-key codes. Demo files store
// these codes, so entries are never changed, only added. 0 = no code. The
// arguments are SDL's key code and scan code, kept as plain numbers here so
// that this header does not bring SDL to its includers.
int VirtualKeyFromSdl(int32_t keyCode, int scanCode);

// Whether the key counts as an extended key (lParam bit 24).
bool IsExtendedKey(int scanCode);

} // namespace Sorvan
