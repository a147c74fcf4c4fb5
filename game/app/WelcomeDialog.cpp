#include "game/app/WelcomeDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/EditWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

WelcomeDialog::WelcomeDialog() : NewUserDialog(false, false) {
    mDialogHeader = L"WELCOME NEW USER";
}

void WelcomeDialog::AddedToManager(WidgetManager* manager) {
    NewUserDialog::AddedToManager(manager);
    auto* signIn = new ButtonWidget(0, this);
    if (Image* image = IMAGE_DIALOG_FACEBOOK_BUTTON) {
        // The button's states are cels of one strip, whichever way it runs; it stands centred, whatever
        // its width.
        signIn->mButtonImage = signIn->mOverImage = signIn->mDownImage = image;
        const int w = image->GetCelWidth(), h = image->GetCelHeight(), cels = image->GetCelCount();
        signIn->mNormalRect = image->GetCelRect(0);
        signIn->mOverRect = image->GetCelRect(std::min(1, cels - 1));
        signIn->mDownRect = image->GetCelRect(std::min(2, cels - 1));
        signIn->Resize(mWidth / 2 - w / 2, ScaleForArtRes(260), w, h);
    } else {
        signIn->Resize(mWidth / 2 - ScaleForArtRes(210), ScaleForArtRes(260), 0, 0);
    }
    signIn->mOverAlphaFadeInSpeed = 0.1;
    signIn->mOverAlphaFadeOutSpeed = 0.2;
    signIn->mDoFinger = true;
    AddWidget(signIn);

    // GO keeps its place beside the name's box and ends inside the frame's trim, narrower if need be.
    const Rect frame = FrameInside();
    const int goX = ScaleForArtRes(670);
    const int goWidth = std::min(ScaleForArtRes(120), frame.mX + frame.mWidth - ScaleForArtRes(10) - goX);
    Quor3DialogButton* go = MakeQuor3DialogButton(ID_OK, goWidth, this);
    go->mLabel = L"GO";
    go->Resize(goX, ScaleForArtRes(530), go->mWidth, go->mHeight);
    AddWidget(go);
}

void WelcomeDialog::Resize(int x, int y, int width, int height) {
    NewUserDialog::Resize(x, y, width, height);
    mEditWidget->Resize(mWidth / 2 - ScaleForArtRes(180), mHeight - ScaleForArtRes(165), ScaleForArtRes(360),
                        ScaleForArtRes(60));
}

void WelcomeDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    g->SetColor(Color(0, 0, 0));
    // The two texts wrap before the frame's trim, and the two pictures left of them stand inside it:
    // at their places from the dialog's edge the frame would run through them.
    const Rect frame = FrameInside();
    const int margin = ScaleForArtRes(10), textX = ScaleForArtRes(250);
    const int textRight = frame.mX + frame.mWidth - margin;
    if (FONT_DIALOG_SMALL_TEXT) {
        g->SetFont(FONT_DIALOG_SMALL_TEXT);
        g->WriteWordWrapped(L"Sign in to your Facebook account to play with your friends.",
                            Rect(textX, ScaleForArtRes(150),
                                 std::min(mWidth - ScaleForArtRes(340), textRight - textX), mHeight),
                            -1, -1);
        g->WriteWordWrapped(L"Simply enter your name to play offline.",
                            Rect(textX, ScaleForArtRes(450),
                                 std::min(mWidth - ScaleForArtRes(300), textRight - textX), mHeight),
                            -1, -1);
    }
    const int pictureX = frame.mX + margin;
    if (IMAGE_DIALOG_FACEBOOK_ICON)
        g->DrawImage(IMAGE_DIALOG_FACEBOOK_ICON, std::max(ScaleForArtRes(95), pictureX), ScaleForArtRes(140));
    if (IMAGE_DIALOG_BLUE_GEM)
        g->DrawImage(IMAGE_DIALOG_BLUE_GEM, std::max(ScaleForArtRes(80), pictureX), ScaleForArtRes(420));
    if (IMAGE_OR) g->DrawImage(IMAGE_OR, mWidth / 2 - IMAGE_OR->GetWidth() / 2, ScaleForArtRes(380));
    if (IMAGE_DIALOG_EDITBOX)
        g->DrawImageBox(IMAGE_DIALOG_EDITBOX,
                        Rect(mWidth / 2 - ScaleForArtRes(210), mEditWidget->mY - ScaleForArtRes(5),
                             ScaleForArtRes(420), IMAGE_DIALOG_EDITBOX->GetHeight()));
}

void WelcomeDialog::ButtonDepress(int id) {
    NewUserDialog::ButtonDepress(id);
    if (id != ID_OK && id != ID_CANCEL && !mClosing && mDialogListener)
        mDialogListener->DialogButtonDepress(mId, id);
}

} // namespace Sorvan
