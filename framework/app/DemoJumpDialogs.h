#pragma once
// The two playback dialogs: the demo's markers still ahead, and a time to jump to. Times are counted back
// from the end of the demo. The dialogs are drawn over the game's screen (the system's dialog templates
// do not exist here) and take live input from the window while a demo plays; the demo's own recorded
// input never reaches them.

#include "framework/app/DemoFile.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class Font;
class Graphics;
class SorvanAppBase;

// "name (hh:mm:ss)", the time left from the marker to the end of the demo.
std::string DemoMarkerText(const DemoFileMarker& marker, int demoLength, int frameTime);
// The update to fast-forward to for a typed time: parts separated by ":" fold as seconds = seconds x 60 +
// part, and the target lies that long (and one second more) before the end.
int DemoJumpTarget(const std::string& text, int demoLength, int frameTime);

class DemoJumpDialog {
public:
    enum Kind { kMarkerList, kJumpToTime };
    DemoJumpDialog(SorvanAppBase* app, Kind kind);
    ~DemoJumpDialog();

    // A window message while the dialog is up; true when it was the dialog's (input always is).
    bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void Draw(Graphics& g);
    bool Done() const { return mDone; }

    // Marker list: the markers still ahead and their updates; jump dialog: the text and whether it is
    // all selected (typing then replaces it).
    std::vector<std::string> mItems;
    std::vector<int> mItemUpdates;
    int mSelection = -1;
    std::string mText;
    bool mTextSelected = false;

private:
    struct Box {
        int x, y, w, h;
        bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    };
    // Dialog units to pixels of the dialog's font.
    Box Units(int x, int y, int w, int h) const;
    Box Client() const;
    Box ListBox() const;
    Box CloseBox() const;
    void Choose(int item);
    void Ok();
    void Close() { mDone = true; }

    SorvanAppBase* mApp;
    Kind mKind;
    std::unique_ptr<Font> mFont;
    int mBaseX = 6, mBaseY = 13;
    int mFirstVisible = 0;
    bool mDone = false;
};

} // namespace Sorvan
