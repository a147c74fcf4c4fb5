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
        // The button's states are cels of one strip, whichever way it runs.
        signIn->mButtonImage = signIn->mOverImage = signIn->mDownImage = image;
        const int cels = image->GetCelCount();
        signIn->mNormalRect = image->GetCelRect(0);
        signIn->mOverRect = image->GetCelRect(std::min(1, cels - 1));
        signIn->mDownRect = image->GetCelRect(std::min(2, cels - 1));
        signIn->Resize(mWidth / 2 - ScaleForArtRes(210), ScaleForArtRes(260), image->GetCelWidth(),
                       image->GetCelHeight());
    } else {
        signIn->Resize(mWidth / 2 - ScaleForArtRes(210), ScaleForArtRes(260), 0, 0);
    }
    signIn->mOverAlphaFadeOutSpeed = 0.1;
    signIn->mOverAlphaFadeInSpeed = 0.2;
    signIn->mDoFinger = true;
    AddWidget(signIn);

    Quor3DialogButton* go = MakeQuor3DialogButton(ID_OK, ScaleForArtRes(120), this);
    go->mLabel = L"GO";
    go->Resize(ScaleForArtRes(670), ScaleForArtRes(530), go->mWidth, go->mHeight);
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
    if (FONT_DIALOG_SMALL_TEXT) {
        g->SetFont(FONT_DIALOG_SMALL_TEXT);
        g->WriteWordWrapped(
            L"Sign in to your Facebook account to play with your friends.",
            Rect(ScaleForArtRes(250), ScaleForArtRes(150), mWidth - ScaleForArtRes(340), mHeight), -1, -1);
        g->WriteWordWrapped(
            L"Simply enter your name to play offline.",
            Rect(ScaleForArtRes(250), ScaleForArtRes(450), mWidth - ScaleForArtRes(300), mHeight), -1, -1);
    }
    if (IMAGE_DIALOG_FACEBOOK_ICON)
        g->DrawImage(IMAGE_DIALOG_FACEBOOK_ICON, ScaleForArtRes(95), ScaleForArtRes(140));
    if (IMAGE_DIALOG_BLUE_GEM) g->DrawImage(IMAGE_DIALOG_BLUE_GEM, ScaleForArtRes(80), ScaleForArtRes(420));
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
