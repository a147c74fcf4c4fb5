#include "game/app/HintDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Checkbox.h"
#include "game/app/Quor3App.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

namespace Sorvan {

HintDialog::HintDialog(const std::wstring& header, const std::wstring& text)
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, kTipDialog, true, header, text, L"",
                  BUTTONS_YES_NO) {
    disableHintsBox = MakeDialogCheckbox(0, this, 0, 0);
    AddWidget(disableHintsBox);
    if (mYesButton) mYesButton->SetLabel(L"OK");
    if (mNoButton) mNoButton->SetLabel(L"REPLAY");
    mDialogListener =
        gQuor3App && gQuor3App->mBoard ? static_cast<DialogListener*>(gQuor3App->mBoard) : nullptr;
}

int HintDialog::GetPreferredHeight(int width) {
    const int height = Quor3Dialog::GetPreferredHeight(width) + ScaleForArtRes(TWEAK_INT(10, 50));
    disableHintsBox->Move(width / 2 - ScaleForArtRes(TWEAK_INT(11, 125)),
                          height - ScaleForArtRes(TWEAK_INT(12, 190)));
    return height;
}

void HintDialog::CheckboxChecked(int, bool checked) {
    mDisableHints = checked;
}

void HintDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    g->SetColor(Color(TWEAK_INT(4, 128), TWEAK_INT(5, 64), TWEAK_INT(6, 0), TWEAK_INT(7, 128)));
    if (Font* font = FONT_TOOLTIP_BOLD) {
        g->SetFont(font);
        g->WriteString(L"Disable Hints", mWidth / 2 + ScaleForArtRes(TWEAK_INT(8, 15)),
                       mHeight - ScaleForArtRes(TWEAK_INT(9, 160)), -1, 0);
    }
    g->SetColor(Color(255, 255, 255, 255));
}

} // namespace Sorvan
