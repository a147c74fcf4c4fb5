#pragma once

namespace Sorvan {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void ScrollPosition(int id, double position) { (void)id, (void)position; }
};

} // namespace Sorvan
