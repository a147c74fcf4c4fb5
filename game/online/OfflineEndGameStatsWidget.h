#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

class Board;
class PersonalScoresWidget;

// The offline end-of-game page beside a finished board. For now it shows the player's personal high
// scores at their place; the page itself comes with the social network.
class OfflineEndGameStatsWidget : public Widget {
public:
    explicit OfflineEndGameStatsWidget(Board* board);
    ~OfflineEndGameStatsWidget() override;

    Board* board;
    PersonalScoresWidget* personalScores = nullptr; // a child
};

} // namespace Sorvan
