#pragma once

namespace Sorvan {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPressWithClicks(int id, int clicks) {
        (void)clicks;
        ButtonPress(id);
    }
    virtual void ButtonPress(int) {}
    virtual void ButtonDepress(int) {}
    virtual void ButtonDownTick(int) {}
    virtual void ButtonMouseEnter(int) {}
    virtual void ButtonMouseLeave(int) {}
    virtual void ButtonMouseMove(int, int, int) {}
};

} // namespace Sorvan
