#pragma once

namespace Sorvan {

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void SliderValueChanged(int id, double value) { (void)id, (void)value; }
    virtual void SliderReleased(int id, double value) { (void)id, (void)value; }
};

} // namespace Sorvan
