#pragma once
#include "framework/widget/CheckboxListener.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

class Image;

// A two-state box toggled by a click.
class Checkbox : public Widget {
public:
    Checkbox(int id, CheckboxListener* listener);

    virtual void SetChecked(bool checked, bool tellListener = true);
    virtual bool IsChecked() { return mChecked; }

    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;

    CheckboxListener* mListener;
    int mId;
    bool mChecked = false;
    Image* mUncheckedImage; // the application's stock pictures at construction
    Image* mCheckedImage;
    Rect mCheckedRect;
    Rect mUncheckedRect;
    Color mOutlineColor{255, 255, 255};
    Color mBkgColor{80, 80, 80};
    Color mCheckColor{255, 255, 0};
};

} // namespace Sorvan
