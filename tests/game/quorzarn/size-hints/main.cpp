// sorvan-test-size-hints WINDOW: test code, not part of the program. Prints the normal size hints of the X
// window with that id as a window manager reads them: "aspect MIN MAX" with each ratio as x/y (or "aspect
// none") and "max WIDTH x HEIGHT" (or "max none"). Ends with 0, 1 when the window has no such hints, 2
// without a display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    XSizeHints hints{};
    long supplied = 0;
    const ::Window window = static_cast<::Window>(std::strtoul(argv[1], nullptr, 0));
    const bool read = XGetWMNormalHints(display, window, &hints, &supplied) != 0;
    if (read) {
        if (hints.flags & PAspect)
            std::printf("aspect %d/%d %d/%d\n", hints.min_aspect.x, hints.min_aspect.y, hints.max_aspect.x,
                        hints.max_aspect.y);
        else
            std::printf("aspect none\n");
        if (hints.flags & PMaxSize)
            std::printf("max %d x %d\n", hints.max_width, hints.max_height);
        else
            std::printf("max none\n");
    }
    XCloseDisplay(display);
    return read ? 0 : 1;
}
