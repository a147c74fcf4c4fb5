#include "framework/widget/Dialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"

#include <algorithm>

namespace Sorvan {

DialogButton::DialogButton(int id, Image* componentImage, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage) {
    if (componentImage && componentImage->GetCelCount() == 3) {
        mNormalRect = componentImage->GetCelRect(0);
        mOverRect = componentImage->GetCelRect(1);
        mDownRect = componentImage->GetCelRect(2);
    }
    mDoFinger = true;
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColors(kColors, 6);
}

void DialogButton::Draw(Graphics* g) {
    if (mBtnNoDraw) return;
    if (!mComponentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    if (!mFont && !mLabel.empty()) mFont = MakeWidgetSysFont(12, 1);
    const bool pressed = IsButtonDown();
    if (mNormalRect.mWidth != 0) {
        const Rect whole(0, 0, mWidth, mHeight);
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageBoxSrc(whole, mDisabledRect, mComponentImage);
        } else if (pressed) {
            g->DrawImageBoxSrc(whole, mDownRect, mComponentImage);
        } else if (mOverAlpha > 0) {
            if (mOverAlpha < 1) g->DrawImageBoxSrc(whole, mNormalRect, mComponentImage);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            g->DrawImageBoxSrc(whole, mOverRect, mComponentImage);
            g->SetColorizeImages(false);
        } else {
            g->DrawImageBoxSrc(whole, mIsOver ? mOverRect : mNormalRect, mComponentImage);
        }
        if (pressed) g->Translate(mTranslateX, mTranslateY);
    } else {
        if (pressed) g->Translate(mTranslateX, mTranslateY);
        g->DrawImageBox(mComponentImage, Rect(0, 0, mWidth, mHeight));
    }
    const Color labelColor = GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL);
    if (mFont) {
        g->SetFont(mFont);
        g->SetColor(labelColor);
        const int ascent = FontAscent(mFont);
        const int x = (mWidth - FontStringWidth(mFont, mLabel)) / 2 + mTextOffsetX;
        const int y = (ascent + mHeight - ascent / 6 - FontAscentPadding(mFont) - 1) / 2 + mTextOffsetY;
        DrawText(g, mLabel, x, y);
    }
    if (mLabelImage) {
        g->SetColor(labelColor);
        g->DrawImage(mLabelImage, (mWidth - mLabelImage->GetWidth()) / 2 + mTextOffsetX,
                     (mHeight - mLabelImage->GetHeight()) / 2 + mTextOffsetY);
    }
    if (pressed) g->Translate(-mTranslateX, -mTranslateY);
}

Dialog::Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
               const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int buttonMode)
    : mDialogListener(GetWidgetHost() ? GetWidgetHost()->GetDialogListener() : nullptr),
      mComponentImage(componentImage), mDialogHeader(header), mDialogFooter(footer), mDialogLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonComponentImage ? buttonComponentImage->GetCelHeight() : 24), mId(id),
      mIsModal(isModal) {
    mHasAlpha = true;
    mHasTransparencies = true;
    mPriority = 1;
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        mYesButton = new DialogButton(ID_YES, buttonComponentImage, this);
        mNoButton = new DialogButton(ID_NO, buttonComponentImage, this);
        const bool yesNo = buttonMode == BUTTONS_YES_NO;
        mYesButton->mLabel =
            GetAppString(yesNo ? "DIALOG_BUTTON_YES" : "DIALOG_BUTTON_OK", yesNo ? L"YES" : L"OK");
        mNoButton->mLabel =
            GetAppString(yesNo ? "DIALOG_BUTTON_NO" : "DIALOG_BUTTON_CANCEL", yesNo ? L"NO" : L"CANCEL");
        AddWidget(mYesButton);
        AddWidget(mNoButton);
    } else if (buttonMode == BUTTONS_FOOTER) {
        mYesButton = new DialogButton(ID_YES, buttonComponentImage, this);
        mYesButton->mLabel = footer;
        AddWidget(mYesButton);
    }
    const Color label = buttonComponentImage ? Color(255, 255, 255) : Color(0, 0, 0);
    SetColor(COLOR_HEADER, Color(255, 255, 255));
    SetColor(COLOR_LINES, Color(255, 255, 0));
    SetColor(COLOR_FOOTER, Color(255, 255, 255));
    SetColor(COLOR_BUTTON_TEXT, label);
    SetColor(COLOR_BUTTON_TEXT_HILITE, label);
    SetColor(COLOR_BKG, Color(80, 80, 80));
    SetColor(COLOR_OUTLINE, Color(255, 255, 255));
}

Dialog::~Dialog() {
    RemoveAllWidgets(true, false);
    FontDelete(mHeaderFont);
    FontDelete(mLinesFont);
}

void Dialog::SetButtonFont(Font* font) {
    if (mYesButton) mYesButton->SetFont(font);
    if (mNoButton) mNoButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font) {
    FontDelete(mHeaderFont);
    mHeaderFont = FontDuplicate(font);
}

void Dialog::SetLinesFont(Font* font) {
    FontDelete(mLinesFont);
    mLinesFont = FontDuplicate(font);
}

void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    if (index == COLOR_BUTTON_TEXT) {
        if (mYesButton) mYesButton->SetColor(ButtonWidget::COLOR_LABEL, color);
        if (mNoButton) mNoButton->SetColor(ButtonWidget::COLOR_LABEL, color);
    } else if (index == COLOR_BUTTON_TEXT_HILITE) {
        if (mYesButton) mYesButton->SetColor(ButtonWidget::COLOR_LABEL_HILITE, color);
        if (mNoButton) mNoButton->SetColor(ButtonWidget::COLOR_LABEL_HILITE, color);
    }
}

void Dialog::EnsureFonts() {
    if (!mHeaderFont) mHeaderFont = MakeWidgetSysFont(14, 0);
    if (!mLinesFont) mLinesFont = MakeWidgetSysFont(12, 0);
}

int Dialog::LinesLineSpacing() {
    return FontLineSpacing(mLinesFont) + mLineSpacingOffset;
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    const Insets& b = mBackgroundInsets;
    const Insets& c = mContentInsets;
    const int w = mWidth, h = mHeight;
    if (mComponentImage) {
        g->DrawImageBox(mComponentImage,
                        Rect(c.mLeft, c.mTop, w - c.mRight - c.mLeft, h - c.mBottom - c.mTop));
    } else {
        g->SetColor(GetColor(COLOR_OUTLINE, Color(255, 255, 255)));
        g->DrawRect(12, 12, w - 25, h - 25);
        g->SetColor(GetColor(COLOR_BKG, Color(80, 80, 80)));
        g->FillRect(13, 13, w - 26, h - 26);
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(w - 12, 24, 12, h - 36);
        g->FillRect(24, h - 12, w - 24, 12);
    }
    int y = b.mTop + c.mTop;
    if (!mDialogHeader.empty()) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_HEADER));
        WriteCenteredLine(g, y - FontAscentPadding(mHeaderFont) + FontAscent(mHeaderFont), mDialogHeader);
        y = y - FontAscentPadding(mHeaderFont) + FontHeight(mHeaderFont) + mSpaceAfterHeader;
    }
    g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    const int bodyHeight = WriteWordWrapped(
        g, Rect(b.mLeft + c.mLeft + 2, y, w - b.mRight - c.mLeft - b.mLeft - c.mRight - 4, 0), mDialogLines,
        LinesLineSpacing(), mTextAlign);
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        WriteCenteredLine(g, y + bodyHeight + FontLineSpacing(mHeaderFont) + 8, mDialogFooter);
    }
}

int Dialog::GetPreferredHeight(int width) {
    EnsureFonts();
    const Insets& b = mBackgroundInsets;
    const Insets& c = mContentInsets;
    int height = b.mTop + b.mBottom + c.mTop + c.mBottom;
    bool placed = false;
    if (!mDialogHeader.empty()) {
        height += FontHeight(mHeaderFont) - FontAscentPadding(mHeaderFont);
        placed = true;
    }
    if (!mDialogLines.empty()) {
        if (placed) height += mSpaceAfterHeader;
        Graphics measure;
        measure.SetFont(mLinesFont);
        height += GetWordWrappedHeight(&measure, width - b.mRight - b.mLeft - c.mRight - c.mLeft - 4,
                                       mDialogLines, LinesLineSpacing());
        placed = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (placed) height += 8;
        height += FontLineSpacing(mHeaderFont);
        placed = true;
    }
    if (mYesButton) {
        if (placed) height += 8;
        height += mButtonHeight + 8;
    }
    return height;
}

void Dialog::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const Insets& b = mBackgroundInsets;
    const Insets& c = mContentInsets;
    const int by = height - b.mBottom - c.mBottom - mButtonHeight;
    if (mYesButton && mNoButton) {
        const int bw =
            (width - 2 * mButtonSidePadding - b.mRight - c.mRight - c.mLeft - b.mLeft - mButtonHorzSpacing) /
            2;
        const int yesX = b.mLeft + c.mLeft + mButtonSidePadding;
        mYesButton->Resize(yesX, by, bw, mButtonHeight);
        mNoButton->Resize(yesX + bw + mButtonHorzSpacing, by, bw, mButtonHeight);
    } else if (mYesButton) {
        mYesButton->Resize(b.mLeft + c.mLeft, by, width - b.mRight - c.mRight - c.mLeft - b.mLeft,
                           mButtonHeight);
    }
}

void Dialog::MouseDown(int x, int y, int, int clickCount) {
    if (clickCount != 1) return;
    SetAppCursorKind(mWidgetManager, 2);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseDrag(int x, int y) {
    if (!mDragging || !mWidgetManager) return;
    const int mw = mWidgetManager->mWidth, mh = mWidgetManager->mHeight;
    int newX = mX + x - mDragMouseX;
    if (newX < -8)
        newX = -8;
    else if (newX + mWidth > mw + 8)
        newX = mw - mWidth + 8;
    int newY = mY + y - mDragMouseY;
    if (newY < -8)
        newY = -8;
    else if (newY + mHeight > mh + 8)
        newY = mh - mHeight + 8;
    mDragMouseX = x + mX - newX;
    mDragMouseY = y + mY - newY;
    if (mDragMouseX <= 7)
        mDragMouseX = 8;
    else if (mDragMouseX > mWidth - 9)
        mDragMouseX = mWidth - 9;
    if (mDragMouseY <= 7)
        mDragMouseY = 8;
    else if (mDragMouseY > mHeight - 9)
        mDragMouseY = mHeight - 9;
    Move(newX, newY);
}

void Dialog::MouseUp(int, int, int, int) {
    if (!mDragging) return;
    SetAppCursorKind(mWidgetManager, 0);
    mDragging = false;
}

void Dialog::ButtonPress(int id) {
    if ((id == ID_YES || id == ID_NO) && mDialogListener) mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::ButtonDepress(int id) {
    if (id != ID_YES && id != ID_NO) return;
    mResult = id;
    if (mDialogListener) mDialogListener->DialogButtonDepress(mId, id);
}

void Dialog::AddToWidgetManager(WidgetManager* manager) {
    if (manager) manager->AddWidget(this);
}

void Dialog::RemoveFromParent() {
    if (mParent) mParent->RemoveWidget(this);
}

int Dialog::WaitForResult(bool autoKill) {
    // The loop below can kill this dialog and run the deferred deletion; the hold
    // keeps it alive until this call has read its answer.
    ++mDeletionHolds;
    WidgetHost* app = mWidgetManager ? mWidgetManager->mApp : GetWidgetHost();
    bool updated = false;
    while (app && app->LoopStep(&updated) && mWidgetManager && mResult == NO_RESULT) {
    }
    if (autoKill) {
        if (WidgetHost* host = GetWidgetHost()) {
            host->KillDialog(mId);
        } else if (mParent) {
            WidgetManager* manager = mWidgetManager;
            if (mIsModal && manager) manager->PopModal(this);
            mParent->RemoveWidget(this);
            if (app) app->DeferDelete(this);
        }
    }
    --mDeletionHolds;
    return mResult;
}

} // namespace Sorvan
