#pragma once
#include "framework/widget/Dialog.h"

#include <string>

namespace Sorvan {

// The modal tip dialog (id 18) with its OK (1000) and REPLAY (1001) buttons; its listener is the
// current board. The check box and the game's look come with the game's dialogs.
class HintDialog : public Dialog {
public:
    HintDialog(const std::wstring& header, const std::wstring& text);

    bool mDisableHints = false; // the "Disable Hints" check box
};

} // namespace Sorvan
