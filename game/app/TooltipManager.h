#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

#include <string>
#include <vector>

namespace Sorvan {

// One live tooltip: where it points, its box, its texts and how far it has come in or gone out.
struct TooltipEntry {
    int mAnchorX = 0, mAnchorY = 0;
    int mBoxX = 0, mBoxY = 0;
    int mWidth = 0, mHeight = 0;
    int mDirection = 0; // 0 below the point, 1 above, 2 right of it, 3 left of it
    std::wstring mTitle;
    std::wstring mBody;
    int mCountdown = 0; // updates before it shows; keeps counting below 0
    float mFade = 0;
    bool mRequested = true;
};

// The one way a widget shows a tooltip: asking again every update keeps it shown. The manager keeps
// the live tooltips, lets each wait for its delay, fade in while asked for and fade out once not, and
// draws each as a framed box with an arrow towards its point, a bold title and the body.
class TooltipManager : public Widget {
public:
    TooltipManager();

    virtual void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                                int direction, int delay, const Point& anchor);
    void Update() override;
    void Draw(Graphics* g) override;

    // The box height for a text at a width: the frame's own height at least, else the text's and a margin.
    static int BoxHeight(const std::wstring& title, const std::wstring& body, int width);
    // The top-left corner of the entry's box: beside its point on the side its direction says.
    static Point BoxCorner(const TooltipEntry& entry);
    // The top-left corner of the arrow's cel for an entry.
    static Point ArrowCorner(const TooltipEntry& entry, double arrowOffset);

    std::vector<TooltipEntry> mEntries; // in request order
    CurvedVal mFadeCurve;               // an entry's fade to its drawing strength
    CurvedVal mArrowOffset;             // the arrow's extra distance, in 1200-line art
};

} // namespace Sorvan
