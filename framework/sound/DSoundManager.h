#pragma once
#include "framework/sound/SoundManager.h"

namespace Sorvan {

// The sound manager over the audio mixer. No window means no sound output.
class DSoundManager : public SoundManager {
public:
    DSoundManager(Window* window, bool shareFModBinding);

    Window* mWindow;
    bool mShareFModBinding;
};

} // namespace Sorvan
