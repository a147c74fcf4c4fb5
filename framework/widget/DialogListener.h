#pragma once

namespace Sorvan {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPress(int dialogId, int buttonId) = 0;
    virtual void DialogButtonDepress(int dialogId, int buttonId) = 0;
};

} // namespace Sorvan
