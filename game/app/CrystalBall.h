#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class ButtonListener;
class MemoryImage;

// The main menu's crystal ball as the level transition uses it: two curves that drive its flight
// and the picture it shows. Its look comes with the main menu.
class CrystalBall : public Widget {
public:
    CrystalBall(int id, const std::wstring& label, ButtonListener* listener)
        : mId(id), mLabel(label), mListener(listener) {}

    void SetFlatImage(MemoryImage* image) { mFlatImage = image; }

    int mId;
    std::wstring mLabel;
    ButtonListener* mListener;
    CurvedVal mHyperspaceCurve1;
    CurvedVal mHyperspaceCurve2;
    float mSubPixelX = 0, mSubPixelY = 0; // drawing offsets below one pixel
    MemoryImage* mFlatImage = nullptr;
};

} // namespace Sorvan
