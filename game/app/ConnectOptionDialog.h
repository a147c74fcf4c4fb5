#pragma once
#include "game/app/Quor3Dialog.h"
#include "game/common/DialogIds.h"

namespace Sorvan {

class Quor3DialogButton;

// "NOT CONNECTED" (dialog 27, modal): a large sign-in button (1000) and NO (1001), both answered by the
// application, which shows the log-in page on 1000 and closes the dialog.
class ConnectOptionDialog : public Quor3Dialog {
public:
    static constexpr int kDialogId = kNotConnectedDialog;

    ConnectOptionDialog();
    ~ConnectOptionDialog() override;

    Quor3DialogButton* connectButton = nullptr;
    Quor3DialogButton* noButton = nullptr;
};

} // namespace Sorvan
