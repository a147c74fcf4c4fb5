#include "game/app/OptionsDialog.h"

namespace Sorvan {

OptionsDialog::OptionsDialog(bool inGame)
    : Dialog(nullptr, nullptr, 21, true, L"OPTIONS", L"", L"", BUTTONS_OK_CANCEL), mInGame(inGame) {}

} // namespace Sorvan
