#pragma once
#include <string>
#include <vector>

namespace Sorvan {

class ZarnBoard;

// One badge level awarded in a game.
struct BadgeAward {
    int badge = 0;
    int level = 0;
};

// A badge: one measured value against four level thresholds from badges.txt. `level` only grows;
// `awardedLevel` is the profile's stored level until an award, then the level before it.
class Badge {
public:
    enum : int {
        Inferno = 0,
        Stellar = 1,
        Chromatic = 2,
        Blaster = 3,
        Perfection = 4,
        Speedy = 5,
        Ignition = 6,
        Multi = 7,
        FinalFrenzy = 8,
        HighRoller = 9,
        LuckyStreak = 10,
        OneHundredK = 11,
        Count = 12
    };
    static constexpr int kMaxLevel = 4;

    Badge(int badgeId, ZarnBoard* owner);
    virtual ~Badge() = default;

    virtual int GetValue() { return 0; }
    virtual bool CountsInUnfinishedGame() { return true; }
    virtual void UpdateLevel();
    virtual void Award();
    virtual bool IsCumulative() { return true; }
    virtual std::wstring GetProgressText();
    virtual std::wstring GetEarnedText() { return L""; }
    virtual std::wstring GetNextLevelText() { return L""; }
    virtual std::wstring GetMaxLevelText() { return L""; }
    virtual int GetEarnedThreshold();
    virtual int GetNextThreshold();
    virtual int GetProgressValue() { return GetValue(); }

    std::wstring GetTitle();
    std::wstring GetDescription();
    std::wstring GetLevelName(bool next) const;

    // The badge's threshold entry of a level from badges.txt; a missing one can never be reached.
    static int Threshold(int badge, int level);
    // Speedy's chain length per level; a missing one can never be reached.
    static int SecondValue(int badge, int level);
    // The badge's display name from badges.txt, empty when missing.
    static std::wstring Name(int badge);

    int id;
    int level = 0;
    int awardedLevel = 0;
    ZarnBoard* board;
};

// The twelve badges, in id order, with their levels from the profile; a board's list queues its
// awards on the board, the showcase's (no board) only shows them.
class BadgeList {
public:
    explicit BadgeList(ZarnBoard* board);
    virtual ~BadgeList();
    BadgeList(const BadgeList&) = delete;
    BadgeList& operator=(const BadgeList&) = delete;

    // Examines and awards every badge; an unfinished game advances only the lifetime ones.
    virtual void CheckAwards(bool unfinished);
    void RefreshLevels();
    // Belongs to the list's stated interface; nothing calls it: the list's owners delete it.
    void DeleteThis() { delete this; }

    Badge* cursor = nullptr;
    Badge* badges[Badge::Count] = {};
};

} // namespace Sorvan
