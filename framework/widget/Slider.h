#pragma once
#include "framework/widget/SliderListener.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

class Image;

// A track with a draggable thumb holding a value from 0 to 1.
class Slider : public Widget {
public:
    Slider(int id, SliderListener* listener);

    virtual void SetValue(double value);
    virtual bool HasTransparencies() { return true; }

    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseLeave() override;

    // Thumb position along the track, and whether a point lies on the thumb.
    int ThumbPos();
    bool OnThumb(int x, int y);

    SliderListener* mListener;
    double mVal = 0;
    int mId;
    Image* mTrackImage; // the application's stock pictures at construction
    Image* mThumbImage;
    bool mDragging = false;
    int mRelX = 0, mRelY = 0;
    bool mHorizontal = true;
};

} // namespace Sorvan
