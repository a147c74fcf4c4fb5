#pragma once
#include "framework/sound/DSoundManager.h"

namespace Sorvan {

// The game's sound manager: every request goes to DSoundManager, so the game's sounds behave as the
// framework's.
class CustomSoundManager : public DSoundManager {
public:
    explicit CustomSoundManager(Window* window) : DSoundManager(window, false) {}
    SoundInstance* GetSoundInstance(unsigned id) override { return DSoundManager::GetSoundInstance(id); }
};

} // namespace Sorvan
