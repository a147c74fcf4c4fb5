#pragma once
#include <cstdint>

namespace Sorvan {

class Window;

// A mouse cursor: a system shape or one built from monochrome planes.
struct CursorHandleRec;
using CursorHandle = CursorHandleRec*;

// The shared cursor for a system cursor id (IDC_ARROW ...); never destroyed by callers.
CursorHandle LoadSystemCursor(int idc);

// A cursor from a 1-bit AND plane and XOR plane, `w` x `h` pixels, rows of
// w / 8 bytes, most significant bit first: AND 1 + XOR 0 transparent,
// AND 0 + XOR 0 black, AND 0 + XOR 1 white, AND 1 + XOR 1 inverted (shown black).
CursorHandle CreateMonochromeCursor(int hotX, int hotY, int w, int h, const uint8_t* andPlane,
                                    const uint8_t* xorPlane);
void DestroyCursor(CursorHandle cursor);

// Shows the cursor over our windows; null hides it.
void SetCursor(CursorHandle cursor);
CursorHandle GetCursor();

} // namespace Sorvan
