#pragma once
#include "framework/widget/Widget.h"
#include "game/board/Quor3ButtonListener.h"

namespace Sorvan {

class BadgeWidget;
class ButtonWidget;
class PersonalScoresWidget;
class RankBarWidget;

// The main menu's records screen: the personal view (rank bar, local top ten, badge showcase, best
// score) and the tournament view (the service's records page), switched by the tab button (id 0).
class RecordsScreen : public Widget, public Quor3ButtonListener {
public:
    RecordsScreen();
    ~RecordsScreen() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetVisible(bool visible) override;
    void ButtonPress(int id) override;
    // Lays out the current view.
    void ApplyView();
    // Where the best score is centred (its baseline), relative to the screen.
    static Point BestScorePlace();

    ButtonWidget* tabButton = nullptr;
    RankBarWidget* rankBar = nullptr;
    PersonalScoresWidget* personalScores = nullptr;
    BadgeWidget* badgeShowcase = nullptr;
    bool tournamentView = false;
    bool recordsPageRequested = false;
    float tabGlow = 0.0f;
    bool isCurrent = false;      // set by the main menu while this is its current screen
    double menuTransition = 1.0; // the main menu's transition value, set by the main menu each update
};

} // namespace Sorvan
