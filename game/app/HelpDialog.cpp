#include "game/app/HelpDialog.h"

namespace Sorvan {

HelpDialog::HelpDialog(bool firstTime)
    : Dialog(nullptr, nullptr, 19, true, L"HOW TO PLAY", L"", L"", BUTTONS_FOOTER), mFirstTime(firstTime) {}

} // namespace Sorvan
