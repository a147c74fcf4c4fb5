#include "game/app/ConnectOptionDialog.h"

#include "framework/graphics/MemoryImage.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

ConnectOptionDialog::ConnectOptionDialog()
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, nullptr, kDialogId, true, L"NOT CONNECTED",
                  L"You must connect to Facebook to be able to view this screen.  Connect now?", L"", 0) {
    Resize(ScaleForArtRes(TWEAK_INT(4, 350)), ScaleForArtRes(TWEAK_INT(5, 300)),
           ScaleForArtRes(TWEAK_INT(6, 800)), ScaleForArtRes(TWEAK_INT(7, 470)));
    MemoryImage* image = IMAGE_DIALOG_FACEBOOK_BUTTON;
    connectButton = new Quor3DialogButton(this, image, 1000);
    const int w = image ? image->GetCelWidth() : 0, h = image ? image->GetCelHeight() : 0;
    connectButton->Resize(mWidth / 2 - w / 2, ScaleForArtRes(TWEAK_INT(8, 230)), w, h);
    connectButton->mOverAlphaFadeOutSpeed = 0.1;
    connectButton->mOverAlphaFadeInSpeed = 0.2;
    connectButton->mHasTransparencies = true;
    connectButton->mDoFinger = true;
    AddWidget(connectButton);

    noButton = MakeQuor3DialogButton(1001, ScaleForArtRes(TWEAK_INT(9, 300)), this);
    noButton->SetLabel(L"NO");
    noButton->Resize(mWidth / 2 - ScaleForArtRes(TWEAK_INT(10, 150)),
                     mHeight - mBackgroundInsets.mBottom - noButton->mHeight, noButton->mWidth,
                     noButton->mHeight);
    AddWidget(noButton);
}

ConnectOptionDialog::~ConnectOptionDialog() {
    for (Quor3DialogButton* b : {connectButton, noButton}) {
        RemoveWidget(b);
        delete b;
    }
}

} // namespace Sorvan
