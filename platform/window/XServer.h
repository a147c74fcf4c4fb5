#pragma once
// The X connection behind one of our SDL windows, for the few desktop facilities SDL does not offer.
// Include last: Xlib's macros (None, Success, Bool ...) and its own Window type must stay out of the
// headers before it.
#include <X11/Xlib.h>

namespace Sorvan {

class Window;

// Our window's X connection and root, and the X window itself where asked; false where the window is not
// shown by an X server (Wayland, the offscreen and dummy drivers, a message-only window).
bool X11Of(Window* ours, Display*& display, ::Window& root, ::Window* self = nullptr);

} // namespace Sorvan
