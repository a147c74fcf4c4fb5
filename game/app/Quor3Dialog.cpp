#include "game/app/Quor3Dialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/Quor3ButtonListener.h"
#include "game/app/Quor3DialogButton.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

const char kOpenCurve[] = "b+0,2,0.033333,1,####        cY### >P###";
const char kCloseCurve[] = "b+0,1,0.05,1,~###         ~#A5t";
const Color kOutline(64, 0, 32);
const Color kGlow(224, 64, 160);

// Replaces one of the toolkit's footer buttons by the game's, keeping its id and label.
DialogButton* ReplaceButton(Dialog* dialog, DialogButton* old, Image* image) {
    if (!old) return nullptr;
    auto* button = new Quor3DialogButton(dialog, image, old->mId);
    button->mLabel = old->mLabel;
    button->mColors = old->mColors;
    dialog->RemoveWidget(old);
    delete old;
    button->Resize(0, 0, 0, image ? image->GetCelHeight() : 0);
    StyleQuor3DialogButton(button);
    SetFontLayerColor(dynamic_cast<ImageFont*>(button->mFont), "Main", Color(255, 255, 255, 230));
    button->MarkDirty();
    dialog->AddWidget(button);
    return button;
}

bool IsNear(double value, double target) {
    return std::fabs(value - target) < 1e-6;
}

} // namespace

Quor3Dialog::Quor3Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
                         const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
                         int buttonMode)
    : Dialog(componentImage, buttonComponentImage, id, isModal, header, lines, footer, buttonMode) {
    mZOrder = 3;
    mClip = false;
    SetColor(COLOR_HEADER, Color(255, 255, 255));
    SetColor(COLOR_LINES, Color(0, 0, 0));
    mSpaceAfterHeader = ScaleForArtRes(45);
    mContentInsets.mLeft = ScaleForArtRes(90);
    mContentInsets.mTop = ScaleForArtRes(22);
    mContentInsets.mRight = ScaleForArtRes(90);
    mContentInsets.mBottom = ScaleForArtRes(45);
    mButtonHorzSpacing = ScaleForArtRes(10);
    mButtonSidePadding = ScaleForArtRes(25);
    mLineSpacingOffset = ScaleForArtRes(-6);
    if (FONT_DIALOG_HEADER) SetHeaderFont(FONT_DIALOG_HEADER);
    if (FONT_DIALOG_SMALL_TEXT) SetLinesFont(FONT_DIALOG_SMALL_TEXT);

    Image* buttonImage = buttonComponentImage ? buttonComponentImage : IMAGE_DIALOG_BUTTON;
    mYesButton = ReplaceButton(this, mYesButton, buttonImage);
    mNoButton = ReplaceButton(this, mNoButton, buttonImage);
    mOpenCurve.SetDefinition(kOpenCurve);
}

void Quor3Dialog::BeginClose() {
    if (mClosing) return;
    mClosing = true;
    const double standing = mOpenCurve.GetValue();
    mOpenCurve.SetDefinition(kCloseCurve);
    mOpenCurve.mValue1 = standing;
}

void Quor3Dialog::SetMouseTaken(bool taken) {
    // Off on the dialog's own flags, so the whole subtree is out of the hit test without touching the
    // children's own mouse settings.
    if (taken)
        mWidgetFlagsMod.mRemoveFlags &= ~static_cast<uint32_t>(FlagAllowMouse);
    else
        mWidgetFlagsMod.mRemoveFlags |= FlagAllowMouse;
}

void Quor3Dialog::RemoveSelf() {
    if (gQuor3App && gQuor3App->GetDialog(mId) == this) {
        gQuor3App->KillDialogObject(this);
    } else if (mParent) {
        // Not in the application's map (shown by hand): leave the tree and go the same way.
        if (mIsModal && mWidgetManager) mWidgetManager->PopModal(this);
        mParent->RemoveWidget(this);
        if (gQuor3App) gQuor3App->DeferDelete(this);
    }
}

void Quor3Dialog::Update() {
    Dialog::Update();
    if (!mOpenCurve.IsFinished()) MarkDirty();
    if (mOpenCurve.mCurveType != CurvedVal::CURVE_DEFINITION) return; // a fixed size stays as it is
    if (mOpenCurve.Step()) {
        SetMouseTaken(false);
        return;
    }
    const double value = mOpenCurve.GetValue();
    if (IsNear(value, 0)) {
        RemoveSelf();
    } else if (IsNear(value, 1)) {
        const bool wasOff = (mWidgetFlagsMod.mRemoveFlags & FlagAllowMouse) != 0;
        SetMouseTaken(true);
        if (wasOff && mWidgetManager) mWidgetManager->RefreshMouseOver();
    }
}

void Quor3Dialog::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    if (mWidgetManager) mWidgetManager->FlushOverlays(mOverlayPriority);
    const double open = mOpenCurve.GetValue();
    Graphics3D* g3 = g->Get3D();
    const bool scaled = g3 && open != 1.0;
    if (scaled) {
        const int screenX = gQuor3App ? gQuor3App->mScreenBounds.left : 0;
        ScaleGraphicsAbout(g, static_cast<float>(open), static_cast<float>(open),
                           static_cast<float>(mX + mWidth / 2 - screenX),
                           static_cast<float>(mY + mHeight / 2));
    }
    auto* header = dynamic_cast<ImageFont*>(mHeaderFont);
    SetFontLayerColor(header, "OUTLINE", kOutline);
    SetFontLayerColor(header, "GLOW", kGlow);
    auto* buttons = dynamic_cast<ImageFont*>(FONT_DIALOG_BUTTONS);
    SetFontLayerColor(buttons, "OUTLINE", kOutline);
    SetFontLayerColor(buttons, "GLOW", kGlow);
    Dialog::DrawAll(flagsMod, g);
    if (scaled) g3->PopTransform();
}

void Quor3Dialog::KeyDown(int key) {
    if (key == 27 && mEscapeAnswers) {
        DialogButton* button = mNoButton ? mNoButton : mYesButton;
        if (button && button->mButtonListener) button->mButtonListener->ButtonDepress(button->mId);
        return;
    }
    Dialog::KeyDown(key);
}

void Quor3Dialog::MouseDown(int x, int y, int button, int clickCount) {
    if (!mOpenCurve.IsActive() && mDraggable) Dialog::MouseDown(x, y, button, clickCount);
}

int Quor3Dialog::GetPreferredHeight(int width) {
    return Dialog::GetPreferredHeight(width) + ScaleForArtRes(20);
}

void Quor3Dialog::ButtonPress(int id) {
    if (mClosing) return;
    PlayButtonSound(SOUND_BUTTON_PRESS);
    Dialog::ButtonPress(id);
}

void Quor3Dialog::ButtonDepress(int id) {
    if (mClosing) return;
    PlayButtonSound(SOUND_BUTTON_RELEASE);
    Dialog::ButtonDepress(id);
}

Checkbox* MakeDialogCheckbox(int id, CheckboxListener* listener, int x, int y) {
    auto* box = new Checkbox(id, listener);
    MemoryImage* checked = IMAGE_DIALOG_CHECKBOX_CHECKED;
    box->Resize(x, y, checked ? checked->mWidth : ScaleForArtRes(40),
                checked ? checked->mHeight : ScaleForArtRes(40));
    return box;
}

} // namespace Sorvan
