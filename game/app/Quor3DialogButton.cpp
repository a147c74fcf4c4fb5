#include "game/app/Quor3DialogButton.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/Quor3App.h"
#include "game/board/Quor3ButtonListener.h"
#include "game/app/TooltipManager.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

Quor3DialogButton::Quor3DialogButton(ButtonListener* listener, Image* componentImage, int id)
    : DialogButton(id, componentImage, listener) {}

void Quor3DialogButton::Update() {
    DialogButton::Update();
    if (!mIsOver || mTooltipText.empty() || !gQuor3App || !gQuor3App->mTooltipManager) return;
    // The tooltip manager spans the logical screen, so a button inside a dialog anchors in screen terms.
    const Point at = GetAbsPos();
    gQuor3App->mTooltipManager->RequestTooltip(this, mTooltipTitle, L"^FFAACC^" + mTooltipText,
                                               ScaleForArtRes(400), 1, 10,
                                               Point{at.mX + mWidth / 2, at.mY + ScaleForArtRes(0)});
}

void Quor3DialogButton::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    const Color saved = g->GetColor();
    g->SetColor(Color(255, 255, 255, static_cast<int>(mAlpha * 255)));
    g->PushColorMult();
    DialogButton::DrawAll(flagsMod, g);
    g->PopColorMult();
    g->SetColor(saved);
}

void Quor3DialogButton::MouseEnter() {
    DialogButton::MouseEnter();
    PlayButtonSound(SOUND_BUTTON_MOUSEOVER);
}

void Quor3DialogButton::MouseLeave() {
    DialogButton::MouseLeave();
    PlayButtonSound(SOUND_BUTTON_MOUSELEAVE);
    // Lets the fade finish even when the mouse left through the edge of an unfocused window.
    if (gQuor3App) gQuor3App->mUnfocusedUpdateCount = -10;
}

void StyleQuor3DialogButton(Quor3DialogButton* button) {
    button->mOverAlphaFadeInSpeed = 0.2;
    button->mOverAlphaFadeOutSpeed = 0.1;
    button->mDoFinger = true;
    button->SetFont(FONT_DIALOG_BUTTONS);
}

Quor3DialogButton* MakeQuor3DialogButton(int id, int width, ButtonListener* listener) {
    auto* button = new Quor3DialogButton(listener, IMAGE_DIALOG_BUTTON, id);
    button->Resize(0, 0, width, IMAGE_DIALOG_BUTTON ? IMAGE_DIALOG_BUTTON->GetCelHeight() : 0);
    StyleQuor3DialogButton(button);
    return button;
}

} // namespace Sorvan
