#pragma once
#include <cstdint>

namespace Sorvan {

struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WinRect&) const = default;
};

struct AspectRatio {
    int num = 4, den = 3;
};

// Frame metrics of our windows: a caption and a fixed or sizing border.
constexpr int kCaptionHeight = 19, kFixedFrame = 3, kSizingFrame = 4;

// The window rectangle around a client rectangle for a window style.
WinRect AdjustWindowRect(WinRect client, uint32_t style);

// width : height in lowest terms.
AspectRatio ReduceRatio(int w, int h);

// Client size of the windowed main window: the logical size, or the window
// aspect ratio applied to the height; in big-window mode limited to 3/4 of the
// screen and 0.9 of the work area (a preferred height replaces the first limit).
void WindowedClientSize(int width, int height, bool fixedAspect, AspectRatio windowAspect, bool bigWindow,
                        int screenHeight, int preferredHeight, int workAreaHeight, int& w, int& h);

// Position of a window of the given size at a preferred point, kept 4 pixels inside the work area.
void ClampToWorkArea(int preferredX, int preferredY, int winW, int winH, const WinRect& work, int& x, int& y);

// Default position: centred horizontally with 38.2 % of the free height above.
void CenterInWorkArea(int winW, int winH, const WinRect& work, int& x, int& y);

// Keeps the client aspect when a move or size would change it. `current` is
// the window rectangle, (cw, ch) its client size, (x, y, cx, cy) the proposed
// position and window size, changed in place. Returns whether it applied.
bool KeepClientAspect(const WinRect& current, int cw, int ch, int& x, int& y, int& cx, int& cy, AspectRatio r,
                      int screenW, int screenH, int virtualW, int virtualH);

// Sizing from the bottom-right corner only: other edges keep the current
// rectangle (returns false); the corner keeps the aspect ratio (returns true).
bool SizeFromCorner(uint64_t edge, const WinRect& current, int cw, int ch, WinRect& proposed, AspectRatio r,
                    int screenW, int screenH);

// Where a picture of pictureW x pictureH is shown in a client of clientW x clientH: scaled by one factor to
// the client's full width or full height, whichever keeps the whole picture in, and centred; the bars
// beside it stay empty. The display lays the picture out in a resized window by this rule, in 2-D and 3-D,
// and maps the pointer back through the same rectangle.
WinRect FitPictureInClient(int pictureW, int pictureH, int clientW, int clientH);

// Whether a client point lies within width / 40 of the bottom-right corner.
bool InSizingCorner(int x, int y, int clientW, int clientH);

} // namespace Sorvan
