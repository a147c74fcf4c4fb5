#include "framework/core/MD5.h"
#include "game/board/BoardSoundIds.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// The game's sounds and voices by name, beside the loaded sound each one must play.
struct NamedSound {
    BoardSound sound;
    int* id;
};
const NamedSound kSounds[] = {
    {BoardSound::BadMove, &SOUND_BADMOVE},
    {BoardSound::BombExplode, &SOUND_BOMB_EXPLODE},
    {BoardSound::CoinCreated, &SOUND_COIN_CREATED},
    {BoardSound::CoinsCashed, &SOUND_COINS_CASHED},
    {BoardSound::CountdownWarning, &SOUND_COUNTDOWN_WARNING},
    {BoardSound::DetonateFail, &SOUND_DETONATE_FAIL},
    {BoardSound::DetonateSucceed, &SOUND_DETONATE_SUCCEED},
    {BoardSound::DoubleSet, &SOUND_DOUBLESET},
    {BoardSound::ElectroExplode, &SOUND_ELECTRO_EXPLODE},
    {BoardSound::ElectroPath, &SOUND_ELECTRO_PATH},
    {BoardSound::ElectroPath2, &SOUND_ELECTRO_PATH2},
    {BoardSound::FlameBonus, &SOUND_FLAMEBONUS},
    {BoardSound::FlameSpeed1, &SOUND_FLAMESPEED1},
    {BoardSound::GemHit, &SOUND_GEM_HIT},
    {BoardSound::GemShatters, &SOUND_GEM_SHATTERS},
    {BoardSound::LaserGemCreated, &SOUND_LASERGEM_CREATED},
    {BoardSound::MultiplierAppears, &SOUND_MULTIPLIER_APPEARS},
    {BoardSound::MultiplierRareru, &SOUND_MULTIPLIER_RARERU},
    {BoardSound::PowerGemCreated, &SOUND_POWERGEM_CREATED},
    {BoardSound::Preblast, &SOUND_PREBLAST},
    {BoardSound::Scramble, &SOUND_SCRAMBLE},
    {BoardSound::SmallExplode, &SOUND_SMALL_EXPLODE},
    {BoardSound::StartRotate, &SOUND_START_ROTATE},
    {BoardSound::VevozizizaCreate, &SOUND_VEVOZIZIZA_CREATE},
    {NthSound(BoardSound::SpeedMatch1, 0), &SOUND_SPEEDMATCH1},
    {NthSound(BoardSound::SpeedMatch1, 1), &SOUND_SPEEDMATCH2},
    {NthSound(BoardSound::SpeedMatch1, 2), &SOUND_SPEEDMATCH3},
    {NthSound(BoardSound::SpeedMatch1, 3), &SOUND_SPEEDMATCH4},
    {NthSound(BoardSound::SpeedMatch1, 4), &SOUND_SPEEDMATCH5},
    {NthSound(BoardSound::SpeedMatch1, 5), &SOUND_SPEEDMATCH6},
    {NthSound(BoardSound::SpeedMatch1, 6), &SOUND_SPEEDMATCH7},
    {NthSound(BoardSound::SpeedMatch1, 7), &SOUND_SPEEDMATCH8},
    {NthSound(BoardSound::SpeedMatch1, 8), &SOUND_SPEEDMATCH9},
    {NthSound(BoardSound::Combo1, 0), &SOUND_COMBO_1},
    {NthSound(BoardSound::Combo1, 1), &SOUND_COMBO_2},
    {NthSound(BoardSound::Combo1, 2), &SOUND_COMBO_3},
    {NthSound(BoardSound::Combo1, 3), &SOUND_COMBO_4},
    {NthSound(BoardSound::Combo1, 4), &SOUND_COMBO_5},
    {NthSound(BoardSound::Combo1, 5), &SOUND_COMBO_6},
    {NthSound(BoardSound::Combo1, 6), &SOUND_COMBO_7},
};
struct NamedVoice {
    BoardVoice voice;
    int* id;
};
const NamedVoice kVoices[] = {
    {BoardVoice::BonusSeconds, &SOUND_VOICE_BONUSSECONDS},   {BoardVoice::Go, &SOUND_VOICE_GO},
    {BoardVoice::ThirtySeconds, &SOUND_VOICE_THIRTYSECONDS}, {BoardVoice::TimeUp, &SOUND_VOICE_TIMEUP},
    {BoardVoice::ZurazodAduvo, &SOUND_VOICE_ZURAZODADUVO},
};
static_assert(std::size(kSounds) == static_cast<size_t>(BoardSound::Count));
static_assert(std::size(kVoices) == static_cast<size_t>(BoardVoice::Count));

// Every sound the game and the screen play gets a number of its own for the fixture's lifetime (unbound
// ids are all 0), and its value back afterwards.
class DistinctGameSounds {
public:
    DistinctGameSounds() {
        int next = 3000;
        for (int* id : Ids()) {
            mSaved.push_back(*id);
            *id = next++;
        }
    }
    ~DistinctGameSounds() {
        std::vector<int*> ids = Ids();
        for (size_t i = 0; i < ids.size(); ++i)
            *ids[i] = mSaved[i];
    }
    DistinctGameSounds(const DistinctGameSounds&) = delete;
    DistinctGameSounds& operator=(const DistinctGameSounds&) = delete;

private:
    static std::vector<int*> Ids() {
        std::vector<int*> ids;
        for (const NamedSound& s : kSounds)
            ids.push_back(s.id);
        for (const NamedVoice& v : kVoices)
            ids.push_back(v.id);
        return ids;
    }
    DistinctSoundIds mScreenSounds;
    std::vector<int> mSaved;
};

template <typename T> void Digest(MD5Context& ctx, const T& value) {
    MD5Update(&ctx, &value, sizeof value);
}

// Every sound and voice the application was asked to play, in order, with its arguments, as one digest.
std::string SoundsDigest(const TestGameApp& app) {
    MD5Context ctx;
    MD5Init(&ctx);
    for (const PlayedSound& s : app.sounds) {
        Digest(ctx, s.id), Digest(ctx, s.pan), Digest(ctx, s.volume), Digest(ctx, s.pitch);
    }
    for (const SpokenVoice& v : app.spoken) {
        Digest(ctx, v.id), Digest(ctx, v.volume), Digest(ctx, v.interruptId);
    }
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    return MD5ToHex(digest);
}

} // namespace

TEST(GameSounds, EachNamePlaysItsOwnLoadedSound) {
    DistinctGameSounds ids;
    for (const NamedSound& s : kSounds)
        EXPECT_EQ(BoardSoundId(s.sound), *s.id) << static_cast<int>(s.sound);
    for (const NamedVoice& v : kVoices)
        EXPECT_EQ(BoardVoiceId(v.voice), *v.id) << static_cast<int>(v.voice);
}

// Whole bot games on the screen, a timed one with every boost and an untimed one: which sounds and voices
// the application is asked to play, in what order and with what pan, volume, pitch and interruption, is
// the committed digest (the game names its sounds; the screen plays them).
TEST(GameSounds, AWholeGamePlaysItsSoundsInTheirOrder) {
    DistinctGameSounds ids;
    {
        TestGameApp app;
        app.profile.tipFlags = ~0u;
        for (int& games : app.profile.offlineBoostGames)
            games = 1;
        BotGameResult result = PlayZarnBotGame(app, 3);
        ASSERT_TRUE(result.finished);
        EXPECT_GT(app.sounds.size(), 100u);
        EXPECT_GE(app.spoken.size(), 4u);
        EXPECT_EQ(SoundsDigest(app), "13b37069d12dbc8971e8a8a5d4db3802")
            << app.sounds.size() << " sounds, " << app.spoken.size() << " voices";
    }
    {
        TestGameApp app;
        app.profile.tipFlags = ~0u;
        BotGameResult result =
            PlayBotGame(app, 3, 20000, nullptr, [](BotBoard& board) { board.game->tipsSeenMask = ~0u; });
        ASSERT_TRUE(result.finished);
        EXPECT_GT(app.sounds.size(), 100u);
        EXPECT_EQ(SoundsDigest(app), "87465e38ebc938bf42dd1b9216c4336e")
            << app.sounds.size() << " sounds, " << app.spoken.size() << " voices";
    }
}

} // namespace Sorvan::Test
