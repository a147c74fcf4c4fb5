#pragma once
#include "game/board/BoardHost.h"

#include <vector>

namespace Sorvan::Test {

// A board host that keeps what the board asks of it, installed for its lifetime in place of the one
// before (the application's, or none).
class FakeBoardHost : public BoardHost {
public:
    struct Sound {
        int id, pan;
        double volume, pitch;
    };

    FakeBoardHost() : mPrevious(&GetBoardHost()) { SetBoardHost(this); }
    ~FakeBoardHost() override { SetBoardHost(mPrevious); }
    FakeBoardHost(const FakeBoardHost&) = delete;
    FakeBoardHost& operator=(const FakeBoardHost&) = delete;

    void PlaySoundEffect(int soundId, int pan, double volume, double pitch) override {
        sounds.push_back({soundId, pan, volume, pitch});
    }
    void PlayVoice(int soundId, double volume, int interruptId) override {
        (void)volume, (void)interruptId;
        voices.push_back(soundId);
    }
    bool Is3DInUse() override { return threeD; }
    int GetArtRes() override { return artRes; }

    bool threeD = false;
    int artRes = 1200;
    std::vector<Sound> sounds;
    std::vector<int> voices;

private:
    BoardHost* mPrevious;
};

} // namespace Sorvan::Test
