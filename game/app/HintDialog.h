#pragma once
#include "framework/widget/CheckboxListener.h"
#include "game/app/Quor3Dialog.h"

#include <string>

namespace Sorvan {

class Checkbox;

// The modal tip dialog (id 18) the board shows during a game: the tip, OK (1000) and REPLAY (1001),
// and a "Disable Hints" box. Its listener is the current board, which reads the box on OK.
class HintDialog : public Quor3Dialog, public CheckboxListener {
public:
    HintDialog(const std::wstring& header, const std::wstring& text);

    void Draw(Graphics* g) override;
    // The dialog's height for a width, 50 A more than the plain dialog's; places the box.
    int GetPreferredHeight(int width) override;
    void CheckboxChecked(int id, bool checked) override;

    Checkbox* disableHintsBox = nullptr;
    bool mDisableHints = false; // what the board reads: the box's state
};

} // namespace Sorvan
