#include "framework/widget/ButtonWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>

namespace Sorvan {

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener) {
    mHasAlpha = true;
    static const int kColors[][3] = {{0, 0, 0},       {0, 0, 0},       {0, 0, 0},
                                     {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColors(kColors, 6);
}

ButtonWidget::~ButtonWidget() {
    FontDelete(mFont);
}

void ButtonWidget::SetFont(Font* font) {
    FontDelete(mFont);
    mFont = FontDuplicate(font);
}

void ButtonWidget::MarkForHoverChange() {
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) ||
        GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_HILITE))
        MarkDirty();
}

void ButtonWidget::MouseEnter() {
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
    MarkForHoverChange();
    if (mButtonListener) mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave() {
    if (mOverAlphaFadeOutSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaFadeOutSpeed > 0 && mOverAlpha == 0 && AppWindowHasFocus(mWidgetManager))
        mOverAlpha = std::min(1.0, mOverAlphaFadeOutSpeed * 10);
    MarkForHoverChange();
    if (mButtonListener) mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
    if (mButtonListener) mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int, int, int, int clickCount) {
    if (mButtonListener) mButtonListener->ButtonPressWithClicks(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int) {
    if (mIsOver && mWidgetManager && mWidgetManager->mHasFocus && mButtonListener)
        mButtonListener->ButtonDepress(mId);
    MarkDirty();
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    if (HaveButtonImage(mDisabledImage, mDisabledRect)) MarkDirty();
}

void ButtonWidget::Update() {
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener) mButtonListener->ButtonDownTick(mId);
    if (mIsOver) {
        if (mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
            mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
            MarkDirty();
        }
    } else if (!mIsDown && mOverAlpha > 0) {
        mOverAlpha = mOverAlphaFadeOutSpeed > 0 ? std::max(0.0, mOverAlpha - mOverAlphaFadeOutSpeed) : 0.0;
        MarkDirty();
    }
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y) {
    if (cel.mWidth == 0)
        g->DrawImage(image, x, y);
    else
        g->DrawImageSrc(cel, mButtonImage ? mButtonImage : image, x, y);
}

void ButtonWidget::DrawLabel(Graphics* g, int x, int y) {
    if (mLabelImage)
        g->DrawImage(mLabelImage, x, y);
    else
        DrawText(g, mLabel, x, y);
}

void ButtonWidget::Draw(Graphics* g) {
    if (mBtnNoDraw) return;
    if (!mFont && !mLabel.empty()) mFont = MakeWidgetSysFont(10, 0);
    bool pressed = mIsDown && mIsOver && !mDisabled;
    if (mInverted) pressed = !pressed;

    const int textWidth = FontStringWidth(mFont, mLabel);
    const int ascent = FontAscent(mFont);
    int labelX =
        mLabelJustify == 0 ? (mWidth - textWidth) / 2 : (mLabelJustify == 1 ? mWidth - textWidth : 0);
    int labelY = (ascent + mHeight - ascent / 6 - 1) / 2;
    if (mLabelImage) {
        const int iw = mLabelImage->GetWidth();
        labelX = mLabelJustify == 0 ? (mWidth - iw) / 2 + mLabelImageOffsetX
                                    : (mLabelJustify == 1 ? mWidth - iw : 0);
        labelY = (mHeight - mLabelImage->GetHeight()) / 2 + mLabelImageOffsetY;
    }
    g->SetFont(mFont);

    if (mButtonImage || mDownImage) {
        if (pressed) {
            if (HaveButtonImage(mDownImage, mDownRect))
                DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
            else if (HaveButtonImage(mOverImage, mOverRect))
                DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
            else if (HaveButtonImage(mButtonImage, mNormalRect))
                DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
            g->SetColor(GetColor(COLOR_LABEL_HILITE));
            DrawLabel(g, labelX + 1, labelY + 1);
        } else {
            if (mDisabled && HaveButtonImage(mDisabledImage, mDisabledRect)) {
                DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
            } else if (mOverAlpha > 0 && HaveButtonImage(mOverImage, mOverRect)) {
                if (HaveButtonImage(mButtonImage, mNormalRect) && mOverAlpha < 1)
                    DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
                g->SetColorizeImages(true);
                g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
                DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
                g->SetColorizeImages(false);
            } else if ((mIsOver || mIsDown) && HaveButtonImage(mOverImage, mOverRect)) {
                DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
            } else if (HaveButtonImage(mButtonImage, mNormalRect)) {
                DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
            }
            g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
            DrawLabel(g, labelX, labelY);
        }
        return;
    }

    const int w = mWidth, h = mHeight;
    if (!mFrameNoDraw) {
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(0, 0, w, h);
    }
    const int first = pressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE;
    const int second = pressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE;
    if (!mFrameNoDraw) {
        g->SetColor(GetColor(first));
        g->FillRect(0, 0, w - 1, 1);
        g->FillRect(0, 0, 1, h - 1);
        g->SetColor(GetColor(second));
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
        if (pressed) {
            g->FillRect(1, 1, w - 3, 1);
            g->FillRect(1, 1, 1, h - 3);
        } else {
            g->FillRect(1, h - 2, w - 2, 1);
            g->FillRect(w - 2, 1, 1, h - 2);
        }
    }
    g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
    DrawLabel(g, labelX + (pressed ? 1 : 0), labelY + (pressed ? 1 : 0));
}

HyperlinkWidget::HyperlinkWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {
    mDoFinger = true;
}

void HyperlinkWidget::Draw(Graphics* g) {
    if (!mFont) mFont = MakeWidgetSysFont(10, 0);
    const int textWidth = FontStringWidth(mFont, mLabel);
    const int x = (mWidth - textWidth) / 2;
    const int y = (FontAscent(mFont) + mHeight) / 2 - 1;
    g->SetFont(mFont);
    g->SetColor(mIsOver ? mOverColor : mColor);
    DrawText(g, mLabel, x, y);
    for (int i = 0; i < mUnderlineSize; ++i)
        g->FillRect(x, y + mUnderlineOffset + i, textWidth, 1);
}

void HyperlinkWidget::MouseEnter() {
    ButtonWidget::MouseEnter();
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave() {
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}

} // namespace Sorvan
