#include "game/app/BadgeAwardDialog.h"

#include "framework/app/SorvanAppBase.h"

namespace Sorvan {

BadgeAwardDialog::BadgeAwardDialog(Board* board)
    : Dialog(nullptr, nullptr, kDialogId, false, L"", L"", L"", BUTTONS_FOOTER), mBoard(board) {}

void BadgeAwardDialog::ButtonDepress(int id) {
    Dialog::ButtonDepress(id);
    if (gSorvanAppBase) gSorvanAppBase->KillDialog(kDialogId);
}

} // namespace Sorvan
