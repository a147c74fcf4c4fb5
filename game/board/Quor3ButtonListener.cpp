#include "game/board/Quor3ButtonListener.h"

#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

void PlayButtonSound(int soundId) {
    GetBoardHost().PlaySoundEffect(soundId, 0, 1.0, 0);
}

void Quor3ButtonListener::ButtonPress(int) {
    PlayButtonSound(SOUND_BUTTON_PRESS);
}

void Quor3ButtonListener::ButtonDepress(int) {
    PlayButtonSound(SOUND_BUTTON_RELEASE);
}

void Quor3ButtonListener::ButtonMouseEnter(int) {
    PlayButtonSound(SOUND_BUTTON_MOUSEOVER);
}

void Quor3ButtonListener::ButtonMouseLeave(int) {
    PlayButtonSound(SOUND_BUTTON_MOUSELEAVE);
}

} // namespace Sorvan
