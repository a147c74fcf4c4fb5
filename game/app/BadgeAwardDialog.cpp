#include "game/app/BadgeAwardDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/BadgeWidget.h"
#include "game/app/Quor3App.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

BadgeAwardDialog::BadgeAwardDialog(Board* board)
    : Quor3Dialog(IMAGE_CURVED_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, kDialogId, true, L"", L"", L"",
                  BUTTONS_FOOTER),
      mBoard(board) {
    mDraggable = false;
    if (mYesButton) {
        mYesButton->SetLabel(L"OK");
        if (mBoard) {
            mYesButton->mButtonImage = IMAGE_DIALOG_BUTTON_DISABLED;
            mYesButton->SetDisabled(true);
            if (auto* font = dynamic_cast<ImageFont*>(mYesButton->mFont))
                font->PushLayerColorMult("GLOW", Color(0, 0, 0));
            mButtonHeld = true;
        }
    }
    MemoryImage* frame = IMAGE_CURVED_DIALOG_BACKGROUND;
    const int w = frame ? frame->mWidth : ScaleForArtRes(800);
    const int h = frame ? frame->mHeight : ScaleForArtRes(700);
    Resize(ScaleForArtRes(TWEAK_INT(1, 800)) - w / 2, ScaleForArtRes(TWEAK_INT(2, 160)), w, h);
    badgeWidget = new BadgeWidget(board, this);
    badgeWidget->Move(w / 2 - badgeWidget->mWidth / 2,
                      h / 2 - badgeWidget->mHeight / 2 - ScaleForArtRes(TWEAK_INT(3, 5)));
    AddWidget(badgeWidget);
    mOpenCurve.SetFixed(0);
}

void BadgeAwardDialog::Resize(int x, int y, int width, int height) {
    Quor3Dialog::Resize(x, y, width, height);
    if (mYesButton) {
        const int w = ScaleForArtRes(TWEAK_INT(4, 200));
        mYesButton->Resize(width / 2 - w / 2, mYesButton->mY, w, mYesButton->mHeight);
    }
}

void BadgeAwardDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    if (MemoryImage* plaque = IMAGE_CURVED_DIALOG_BADGE_PLAQUE) {
        const Point at = GetImageLayoutPosition(plaque);
        g->DrawImage(plaque, ScaleForArtRes(at.mX), ScaleForArtRes(at.mY));
    }
}

void BadgeAwardDialog::Update() {
    Quor3Dialog::Update();
    if (!mButtonHeld || !badgeWidget || !badgeWidget->AwardsDone() || !mYesButton) return;
    mButtonHeld = false;
    mYesButton->SetDisabled(false);
    mYesButton->mButtonImage = IMAGE_DIALOG_BUTTON;
    if (auto* font = dynamic_cast<ImageFont*>(mYesButton->mFont)) font->DropLayerColorMult("GLOW");
    mYesButton->MarkDirty();
}

} // namespace Sorvan
