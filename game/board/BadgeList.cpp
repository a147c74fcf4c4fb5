#include "game/board/BadgeList.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "game/board/BoardHost.h"
#include "game/board/ZarnBoard.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Sorvan {

namespace {

Profile* CurrentProfile() {
    return GetBoardHost().GetProfile();
}

// A badge table's entry; INT_MAX (never reached) outside the table or without one.
int TableValue(const std::vector<std::vector<int>>* table, int badge, int level) {
    if (!table || badge < 0 || level < 0) return INT_MAX;
    if (static_cast<size_t>(badge) >= table->size() || static_cast<size_t>(level) >= (*table)[badge].size())
        return INT_MAX;
    return (*table)[badge][level];
}

int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Replaces each "%s" of the pattern, in order, with the next text.
std::wstring Fill(const std::wstring& pattern, std::initializer_list<std::wstring> texts) {
    std::wstring out;
    auto next = texts.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's' && next != texts.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

struct BadgeTexts {
    const wchar_t* earned;
    const wchar_t* next;
    const wchar_t* max;
};

const BadgeTexts kTexts[Badge::Count] = {
    {L"For clearing %s Divur Adaz", L"Clear %s Divur Adaz to earn a %s badge",
     L"Cleared %s Divur Adaz\n^FFFF00^MAX LEVEL"},
    {L"For clearing %s Varo Rade", L"Clear %s Varo Rade to earn a %s badge",
     L"Cleared %s Varo Rade\n^FFFF00^MAX LEVEL"},
    {L"For clearing %s Vevoziziza", L"Clear %s Vevoziziza to earn a %s badge",
     L"Cleared %s Vevoziziza\n^FFFF00^MAX LEVEL"},
    {L"For destroying %s gems in a single move", L"Destroy %s gems in a single move to earn a %s badge",
     L"Destroyed %s gems in a single move\n^FFFF00^MAX LEVEL"},
    {L"For playing %s games in a row without using Hint or making an invalid move",
     L"Play %s games in a row without using Hint or making an invalid move to earn a %s badge",
     L"Played %s games in a row without using Hint or making an invalid move\n^FFFF00^MAX LEVEL"},
    {L"For getting %s Speed Chains of x%s or more", L"Get %s Speed Chains of x%s or more to earn a %s badge",
     L"Got %s Speed Chains of x%s or more\n^FFFF00^MAX LEVEL"},
    {L"For getting %s Zurazod Aduvo bonuses", L"Get %s Zurazod Aduvo bonuses to earn a %s badge",
     L"Got %s Zurazod Aduvo bonuses\n^FFFF00^MAX LEVEL"},
    {L"For matching a x%s Multiplier", L"Match a x%s Multiplier to earn a %s badge",
     L"Matched a x%s Multiplier\n^FFFF00^MAX LEVEL"},
    {L"For scoring over %s points during a Ziro Rareru",
     L"Score over %s points during a Ziro Rareru to earn a %s badge",
     L"Scored over %s points during a Ziro Rareru\n^FFFF00^MAX LEVEL"},
    {L"For scoring over %s points", L"Finish a game with a score over %s to earn a %s badge",
     L"Got a score over %s\n^FFFF00^MAX LEVEL"},
    {L"For scoring over %s three games in a row", L"Finish 3 games in a row over %s to earn a %s badge",
     L"Finished three games in a row over %s\n^FFFF00^MAX LEVEL"},
    {L"For scoring over 100k points in %s games",
     L"Finish %s games with a score over 100k to earn a %s badge",
     L"Finished %s games with a score over 100k\n^FFFF00^MAX LEVEL"},
};

const wchar_t* const kLevelNames[4] = {L"^FF6600^Bronze^FFAACC^", L"^EEEEEE^Silver^FFAACC^",
                                       L"^FFEE00^Gold^FFAACC^", L"^FF2222^Ruby^FFAACC^"};

// A badge that counts one of the profile's lifetime statistics.
class StatBadge : public Badge {
public:
    StatBadge(int badgeId, ZarnBoard* owner, int stat, bool cumulative)
        : Badge(badgeId, owner), mStat(stat), mCumulative(cumulative) {}
    int GetValue() override {
        Profile* profile = CurrentProfile();
        return profile ? profile->stats[mStat] : 0;
    }
    bool IsCumulative() override { return mCumulative; }
    std::wstring GetEarnedText() override {
        return Fill(kTexts[id].earned, {FormatThousands(GetEarnedThreshold())});
    }
    std::wstring GetNextLevelText() override {
        return Fill(kTexts[id].next, {FormatThousands(GetNextThreshold()), GetLevelName(true)});
    }
    std::wstring GetMaxLevelText() override {
        return Fill(kTexts[id].max, {FormatThousands(GetEarnedThreshold())});
    }

private:
    int mStat;
    bool mCumulative;
};

// A badge measured on the game just played: examined only after a finished game, no progress text.
class GameBadge : public StatBadge {
public:
    GameBadge(int badgeId, ZarnBoard* owner) : StatBadge(badgeId, owner, 0, false) {}
    bool CountsInUnfinishedGame() override { return false; }
    std::wstring GetProgressText() override { return L""; }
    int GetProgressValue() override { return -1; }
};

class InfernoBadge : public StatBadge {
public:
    explicit InfernoBadge(ZarnBoard* b) : StatBadge(Inferno, b, Stat::DivurAdazDetonated, true) {}
};

class StellarBadge : public StatBadge {
public:
    explicit StellarBadge(ZarnBoard* b) : StatBadge(Stellar, b, Stat::VaroRadeDetonated, true) {}
};

class ChromaticBadge : public StatBadge {
public:
    explicit ChromaticBadge(ZarnBoard* b) : StatBadge(Chromatic, b, Stat::VevozizizaDetonated, true) {}
};

class IgnitionBadge : public StatBadge {
public:
    explicit IgnitionBadge(ZarnBoard* b) : StatBadge(Ignition, b, Stat::ZurazodAduvoBonuses, true) {}
};

class BlasterBadge : public GameBadge {
public:
    explicit BlasterBadge(ZarnBoard* b) : GameBadge(Blaster, b) {}
    int GetValue() override { return board ? board->game->gameStats[Stat::MostGemsInOneMove] : 0; }
};

class PerfectionBadge : public StatBadge {
public:
    explicit PerfectionBadge(ZarnBoard* b) : StatBadge(Perfection, b, 0, false) {}
    int GetValue() override {
        Profile* profile = CurrentProfile();
        return profile ? profile->perfectGameStreak : 0;
    }
    // One level per game however long the streak.
    void UpdateLevel() override {
        if (GetValue() >= Threshold(id, awardedLevel)) level = std::max(level, awardedLevel + 1);
    }
    void Award() override {
        if (awardedLevel < level)
            if (Profile* profile = CurrentProfile()) profile->perfectGameStreak = 0;
        Badge::Award();
    }
};

class SpeedyBadge : public StatBadge {
public:
    explicit SpeedyBadge(ZarnBoard* b) : StatBadge(Speedy, b, Stat::SpeedChains, false) {}
    // Each level uses up the chains it counted.
    void UpdateLevel() override {
        Profile* profile = CurrentProfile();
        if (!profile) return;
        while (level < kMaxLevel) {
            int needed = Threshold(id, level);
            if (profile->stats[Stat::SpeedChains] < needed) break;
            profile->stats[Stat::SpeedChains] -= needed;
            ++level;
        }
    }
    std::wstring GetEarnedText() override {
        return Fill(kTexts[id].earned, {FormatThousands(GetEarnedThreshold()),
                                        FormatThousands(SecondValue(id, std::min(level - 1, 3)))});
    }
    std::wstring GetNextLevelText() override {
        return Fill(kTexts[id].next,
                    {FormatThousands(GetNextThreshold()),
                     FormatThousands(SecondValue(id, std::min(level, 3))), GetLevelName(true)});
    }
    std::wstring GetMaxLevelText() override {
        return Fill(kTexts[id].max, {FormatThousands(GetEarnedThreshold()),
                                     FormatThousands(SecondValue(id, std::min(level - 1, 3)))});
    }
};

class MultiBadge : public GameBadge {
public:
    explicit MultiBadge(ZarnBoard* b) : GameBadge(Multi, b) {}
    int GetValue() override { return board ? board->game->multiplier : 0; }
};

class FinalFrenzyBadge : public GameBadge {
public:
    explicit FinalFrenzyBadge(ZarnBoard* b) : GameBadge(FinalFrenzy, b) {}
    int GetValue() override {
        return board && board->zarn->ziroRareru ? board->game->score - board->zarn->scoreAtTimeUp : 0;
    }
};

class HighRollerBadge : public GameBadge {
public:
    explicit HighRollerBadge(ZarnBoard* b) : GameBadge(HighRoller, b) {}
    int GetValue() override { return board ? board->game->score : 0; }
};

class LuckyStreakBadge : public GameBadge {
public:
    explicit LuckyStreakBadge(ZarnBoard* b) : GameBadge(LuckyStreak, b) {}
    int GetValue() override {
        Profile* profile = CurrentProfile();
        return profile ? profile->luckyStreak : 0;
    }
    void UpdateLevel() override {
        if (GetValue() >= 3) level = std::min(level + 1, kMaxLevel);
    }
    void Award() override {
        if (awardedLevel < level)
            if (Profile* profile = CurrentProfile()) profile->luckyStreak = 0;
        Badge::Award();
    }
    std::wstring GetProgressText() override {
        return level >= kMaxLevel ? L"" : FormatWString(L"  (%i/3)", GetValue());
    }
};

class OneHundredKBadge : public StatBadge {
public:
    explicit OneHundredKBadge(ZarnBoard* b) : StatBadge(OneHundredK, b, 0, true) {}
    int GetValue() override {
        Profile* profile = CurrentProfile();
        return profile ? profile->gamesOver100k : 0;
    }
    bool CountsInUnfinishedGame() override { return false; }
};

} // namespace

Badge::Badge(int badgeId, ZarnBoard* owner) : id(badgeId), board(owner) {
    Profile* profile = CurrentProfile();
    level = awardedLevel = profile ? profile->badgeLevels[id] : 0;
}

int Badge::Threshold(int badge, int level) {
    return TableValue(GetBoardHost().GetBadgeThresholds(), badge, level);
}

int Badge::SecondValue(int badge, int level) {
    return TableValue(GetBoardHost().GetBadgeValues(), badge, level);
}

std::wstring Badge::Name(int badge) {
    const std::vector<std::wstring>* names = GetBoardHost().GetBadgeNames();
    if (!names || badge < 0 || static_cast<size_t>(badge) >= names->size()) return L"";
    return (*names)[badge];
}

void Badge::UpdateLevel() {
    int reached = 0;
    while (reached < kMaxLevel && Threshold(id, reached) <= GetValue())
        ++reached;
    level = std::max(level, reached);
}

void Badge::Award() {
    if (awardedLevel >= level) return;
    Profile* profile = CurrentProfile();
    if (board) board->awardedBadges.push_back({id, level});
    awardedLevel = profile ? profile->badgeLevels[id] : awardedLevel;
    if (profile) profile->badgeLevels[id] = level;
    if (board) board->badgePending = true;
}

std::wstring Badge::GetProgressText() {
    if (level >= kMaxLevel) return L"";
    int64_t previous = IsCumulative() && level > 0 ? Threshold(id, std::min(level - 1, 3)) : 0;
    return FormatWString(L"  (%i/%i)", Clamp32(GetProgressValue() - previous), GetNextThreshold());
}

int Badge::GetEarnedThreshold() {
    if (level <= 0) return 0;
    int64_t earned = Threshold(id, std::min(level - 1, 3));
    if (IsCumulative() && level > 1) earned -= Threshold(id, std::min(level - 2, 3));
    return Clamp32(earned);
}

int Badge::GetNextThreshold() {
    int64_t next = Threshold(id, std::min(level, 3));
    if (IsCumulative() && level > 0) next -= Threshold(id, std::min(level - 1, 3));
    return Clamp32(next);
}

std::wstring Badge::GetTitle() {
    return Name(id) + GetProgressText();
}

std::wstring Badge::GetDescription() {
    return level > 3 ? GetMaxLevelText() : GetNextLevelText();
}

std::wstring Badge::GetLevelName(bool next) const {
    int index = next ? level : std::max(level - 1, 0);
    return kLevelNames[std::clamp(index, 0, 3)];
}

BadgeList::BadgeList(ZarnBoard* board) {
    badges[Badge::Inferno] = new InfernoBadge(board);
    badges[Badge::Stellar] = new StellarBadge(board);
    badges[Badge::Chromatic] = new ChromaticBadge(board);
    badges[Badge::Blaster] = new BlasterBadge(board);
    badges[Badge::Perfection] = new PerfectionBadge(board);
    badges[Badge::Speedy] = new SpeedyBadge(board);
    badges[Badge::Ignition] = new IgnitionBadge(board);
    badges[Badge::Multi] = new MultiBadge(board);
    badges[Badge::FinalFrenzy] = new FinalFrenzyBadge(board);
    badges[Badge::HighRoller] = new HighRollerBadge(board);
    badges[Badge::LuckyStreak] = new LuckyStreakBadge(board);
    badges[Badge::OneHundredK] = new OneHundredKBadge(board);
}

BadgeList::~BadgeList() {
    for (Badge*& badge : badges) {
        delete badge;
        badge = nullptr;
    }
}

void BadgeList::CheckAwards(bool unfinished) {
    for (Badge* badge : badges) {
        cursor = badge;
        if (unfinished && !badge->CountsInUnfinishedGame()) continue;
        if (badge->awardedLevel >= Badge::kMaxLevel) continue;
        badge->UpdateLevel();
        badge->Award();
    }
}

void BadgeList::RefreshLevels() {
    Profile* profile = CurrentProfile();
    for (Badge* badge : badges)
        badge->level = badge->awardedLevel = profile ? profile->badgeLevels[badge->id] : 0;
}

} // namespace Sorvan
