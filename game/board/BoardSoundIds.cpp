#include "game/board/BoardSoundIds.h"

#include "game/resources/ResourceIdTable.h"

#include <iterator>

namespace Sorvan {

namespace {

// The ids are read at each call: the resource loader binds them when the sounds load.
const int* const kSoundIds[] = {&SOUND_BADMOVE,
                                &SOUND_BOMB_EXPLODE,
                                &SOUND_COIN_CREATED,
                                &SOUND_COINS_CASHED,
                                &SOUND_COUNTDOWN_WARNING,
                                &SOUND_DETONATE_FAIL,
                                &SOUND_DETONATE_SUCCEED,
                                &SOUND_DOUBLESET,
                                &SOUND_ELECTRO_EXPLODE,
                                &SOUND_ELECTRO_PATH,
                                &SOUND_ELECTRO_PATH2,
                                &SOUND_FLAMEBONUS,
                                &SOUND_FLAMESPEED1,
                                &SOUND_GEM_HIT,
                                &SOUND_GEM_SHATTERS,
                                &SOUND_LASERGEM_CREATED,
                                &SOUND_MULTIPLIER_APPEARS,
                                &SOUND_MULTIPLIER_RARERU,
                                &SOUND_POWERGEM_CREATED,
                                &SOUND_PREBLAST,
                                &SOUND_SCRAMBLE,
                                &SOUND_SMALL_EXPLODE,
                                &SOUND_START_ROTATE,
                                &SOUND_VEVOZIZIZA_CREATE,
                                &SOUND_SPEEDMATCH1,
                                &SOUND_SPEEDMATCH2,
                                &SOUND_SPEEDMATCH3,
                                &SOUND_SPEEDMATCH4,
                                &SOUND_SPEEDMATCH5,
                                &SOUND_SPEEDMATCH6,
                                &SOUND_SPEEDMATCH7,
                                &SOUND_SPEEDMATCH8,
                                &SOUND_SPEEDMATCH9,
                                &SOUND_COMBO_1,
                                &SOUND_COMBO_2,
                                &SOUND_COMBO_3,
                                &SOUND_COMBO_4,
                                &SOUND_COMBO_5,
                                &SOUND_COMBO_6,
                                &SOUND_COMBO_7};
static_assert(std::size(kSoundIds) == static_cast<size_t>(BoardSound::Count));

const int* const kVoiceIds[] = {&SOUND_VOICE_BONUSSECONDS, &SOUND_VOICE_GO, &SOUND_VOICE_THIRTYSECONDS,
                                &SOUND_VOICE_TIMEUP, &SOUND_VOICE_ZURAZODADUVO};
static_assert(std::size(kVoiceIds) == static_cast<size_t>(BoardVoice::Count));

} // namespace

int BoardSoundId(BoardSound sound) {
    return *kSoundIds[static_cast<int>(sound)];
}

int BoardVoiceId(BoardVoice voice) {
    return *kVoiceIds[static_cast<int>(voice)];
}

} // namespace Sorvan
