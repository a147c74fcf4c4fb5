#pragma once
#include "game/boardgame/BoardGame.h"
#include "game/player/Profile.h"
#include "tests/support/game/LoneGame.h"

#include <algorithm>
#include <vector>

namespace Sorvan::Test {

// The base game alone as its rule tests play it: a one-minute clock, a profile of its own, and the names of
// the sounds and voices it plays, with their arguments, kept as a screen that can play them would hear them.
// A first-time tip stands on its screen while tipShowing is set.
class HeardGame : public LoneGame {
public:
    struct Sound {
        BoardSound sound;
        int pan;
        double volume, pitch;
    };

    HeardGame() {
        timeLimit = 60;
        profile = &ownProfile;
    }

    bool CanPlaySounds() const override { return true; }
    bool IsTipShowing() const override { return tipShowing; }
    void PlayBoardSound(BoardSound sound, int pan, double volume, double pitch) override {
        sounds.push_back({sound, pan, volume, pitch});
    }
    void PlayBoardVoice(BoardVoice voice, double volume, int interruptId) override {
        (void)volume, (void)interruptId;
        voices.push_back(voice);
    }
    int CountSound(BoardSound sound) const {
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                              [sound](const Sound& s) { return s.sound == sound; }));
    }
    // Updates of the game (one tick each at the normal pace).
    void Advances(int n) {
        for (int i = 0; i < n; ++i)
            Advance();
    }

    Profile ownProfile;
    bool tipShowing = false;
    std::vector<Sound> sounds;
    std::vector<BoardVoice> voices;
};

} // namespace Sorvan::Test
