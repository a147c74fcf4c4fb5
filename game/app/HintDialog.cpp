#include "game/app/HintDialog.h"

#include "game/app/Quor3App.h"
#include "game/board/Board.h"

namespace Sorvan {

HintDialog::HintDialog(const std::wstring& header, const std::wstring& text)
    : Dialog(nullptr, nullptr, 18, true, header, text, L"", BUTTONS_YES_NO) {
    mDialogListener =
        gQuor3App && gQuor3App->mBoard ? static_cast<DialogListener*>(gQuor3App->mBoard) : nullptr;
}

} // namespace Sorvan
