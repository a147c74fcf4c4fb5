#pragma once

namespace Sorvan {

// Base of every widget; deleted through this base (deferred deletion).
class Widget {
public:
    virtual ~Widget() = default;
};

} // namespace Sorvan
