#pragma once

namespace Sorvan {

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;
    virtual void CheckboxChecked(int id, bool checked) { (void)id, (void)checked; }
};

} // namespace Sorvan
