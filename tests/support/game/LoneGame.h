#pragma once
#include "game/boardgame/BoardGame.h"

namespace Sorvan::Test {

// One game of the board with no screen around it; its clock, its recording and its player are the
// test's to set.
class LoneGame : public BoardGame, public BoardEvents {
public:
    LoneGame() { events = this; }
    LoneGame(const LoneGame&) = delete;
    LoneGame& operator=(const LoneGame&) = delete;

    int GetTimeLimit() override { return timeLimit; }
    bool IsRecordingEnabled() override { return recording; }
    Profile* GetProfile() const override { return profile; }

    int timeLimit = 0;
    bool recording = true;
    Profile* profile = nullptr;
};

} // namespace Sorvan::Test
