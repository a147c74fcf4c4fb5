#pragma once
#include "game/boardgame/BoardSounds.h"

namespace Sorvan {

// The loaded sound each of the game's sound and voice names plays (0 until the sounds are loaded).
int BoardSoundId(BoardSound sound);
int BoardVoiceId(BoardVoice voice);

} // namespace Sorvan
