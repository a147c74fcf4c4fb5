#pragma once
#include "framework/widget/ButtonListener.h"

namespace Sorvan {

// The game's button listener: every button of the game's look clicks and hums through it. Derived
// listeners call these when they want the sounds.
class Quor3ButtonListener : public ButtonListener {
public:
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
};

// Plays the sound once at full volume, centred, through the board host; nothing without one.
void PlayButtonSound(int soundId);

} // namespace Sorvan
