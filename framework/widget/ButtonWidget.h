#pragma once
#include "framework/widget/ButtonListener.h"
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class Font;
class Image;

// The push button: a label or label image on a face drawn from up to four
// images or cels, or as a raised or sunken box from its colours.
class ButtonWidget : public Widget {
public:
    enum {
        COLOR_LABEL,
        COLOR_LABEL_HILITE,
        COLOR_DARK_OUTLINE,
        COLOR_LIGHT_OUTLINE,
        COLOR_MEDIUM_OUTLINE,
        COLOR_BKG
    };

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y);
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

    bool HaveButtonImage(Image* image, const Rect& cel) const { return image || cel.mWidth != 0; }
    void SetLabel(const std::wstring& label) {
        mLabel = label;
        MarkDirty();
    }

    int mId;
    std::wstring mLabel;
    int mLabelJustify = 0;
    Font* mFont = nullptr;
    Image* mButtonImage = nullptr;
    Image* mLabelImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect, mOverRect, mDownRect, mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    double mOverAlpha = 0;
    double mOverAlphaFadeOutSpeed = 0;
    double mOverAlphaFadeInSpeed = 0;
    int mLabelImageOffsetX = 0, mLabelImageOffsetY = 0;

protected:
    void MarkForHoverChange();
    void DrawLabel(Graphics* g, int x, int y);
};

// A button drawn as underlined text.
class HyperlinkWidget : public ButtonWidget {
public:
    HyperlinkWidget(int id, ButtonListener* listener);
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;

    Color mColor{255, 255, 255};
    Color mOverColor{255, 255, 255};
    int mUnderlineSize = 1;
    int mUnderlineOffset = 3;
};

} // namespace Sorvan
