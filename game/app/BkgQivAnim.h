#pragma once
#include "framework/anim/QivAnim.h"

namespace Sorvan {

class Background;

// The animation player of a backdrop: a QivAnim that knows the backdrop it plays for.
class BkgQivAnim : public QivAnim {
public:
    explicit BkgQivAnim(Background* background);

    Background* mBackground;
};

} // namespace Sorvan
