#pragma once
#include "game/boardgame/BoardGame.h"

#include <vector>

namespace Sorvan::Test {

// One game of the board with no screen around it. Its gems are its own (the board's screen deletes
// them otherwise); its clock, its recording and its player are the test's to set.
class LoneGame : public BoardGame {
public:
    LoneGame() = default;
    ~LoneGame() override {
        for (Piece*& gem : grid)
            gem = nullptr;
        std::vector<Piece*> live;
        for (auto& entry : piecesById)
            live.push_back(entry.second);
        piecesById.clear();
        for (Piece* gem : live)
            delete gem;
    }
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
