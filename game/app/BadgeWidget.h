#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

class BadgeAwardDialog;
class BadgeList;
class Board;
class PIEffect;
class ZarnBoard;

// The twelve badges in a 4 x 3 grid with their level rings, names and tooltips. Given a board it first
// presents that game's awards one by one: a big badge zooms out of its cell over a darkened screen and
// flies back, and the cell takes the new level with a burst. Without a board it is the showcase, and it
// reloads the levels whenever it is shown.
class BadgeWidget : public Widget {
public:
    static constexpr int kBadgeCount = 12;
    // The longest the next award waits for the upgrade effect: an effect that keeps emitting would
    // otherwise hold the dialog's OK for ever.
    static constexpr int kMaxUpgradeUpdates = 300;

    BadgeWidget(Board* board, BadgeAwardDialog* dialog);
    ~BadgeWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void SetVisible(bool visible) override;

    // The levels the cells show: the profile's, or with a board the levels before this game's awards.
    void Refresh();
    // Starts the next award that is not already at the top level; past the last one it stops.
    void NextAward();
    // Ends the award being presented at once: its cell takes the new level and the next one starts.
    void FinishAward();
    // The grid's point of badge i, where its upgrade effect plays and its presented badge flies from,
    // relative to the widget.
    static Point CellCentre(int i);
    // Badge i's cell: one cel of the ring at its place, relative to the widget; its pictures are centred in it.
    static Rect CellRect(int i);
    // Where the grid's name of badge i is drawn, relative to the widget.
    static Rect NameRect(int i);
    // Where a line of the award's presentation is drawn, relative to the widget: 0 "You have earned the",
    // 1 the badge line, 2 the caption (the full width, from the ascent to the descent).
    Rect PresentationLine(int line) const;
    int LineBaseline(int line) const;
    // The number of awards of the board; 0 without one.
    int AwardCount() const;
    // The award being presented, or null.
    bool PresentingAward() const { return awardCursor >= 0 && awardCursor < AwardCount(); }
    // Every award has been presented (always so without a board).
    bool AwardsDone() const { return !board || awardCursor >= AwardCount(); }

    ZarnBoard* board;
    BadgeList* badgeList = nullptr;
    bool ownsList = false;
    BadgeAwardDialog* dialog;
    CurvedVal timeline, iconCurve, overlayCurve, fadeCurve;
    int displayedLevels[kBadgeCount] = {};
    int awardCursor = -1;
    PIEffect* upgradeEffect = nullptr;
    int upgradeUpdates = 0; // how long the running upgrade effect has run
    int bigRingCel = 0;
};

} // namespace Sorvan
