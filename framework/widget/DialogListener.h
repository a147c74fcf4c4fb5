#pragma once

namespace Sorvan {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPress(int dialogId, int buttonId) { (void)dialogId, (void)buttonId; }
    virtual void DialogButtonDepress(int dialogId, int buttonId) { (void)dialogId, (void)buttonId; }
};

} // namespace Sorvan
