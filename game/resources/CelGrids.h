#pragma once

// The cel counts the game's drawing code assumes of its images; the content generator lays the
// images out with the same numbers.
namespace Sorvan {

constexpr int kGemColorCount = 7;
constexpr int kGemSpinFrames = 20;
constexpr int kGemCelSize1200 = 128; // pixels of one gem cel at art 1200
constexpr int kVevozizizaFrames = 60;
constexpr int kScrambleArrowFrames = 40;
constexpr int kCrystalBallFrames = 40;
constexpr int kCoinFrames = 20;
constexpr int kMultiplierOldFrames = 4;
constexpr int kMultiplierStreakFrames = 7;
constexpr int kMultiplierLargeFrames = 8;
constexpr int kShardColumns = 8;
constexpr int kSparkleFrames = 15;
constexpr int kBadgeFrames = 2;
constexpr int kBadgeRingFrames = 5;
constexpr int kBadgesBigIconFrames = 12;
constexpr int kBadgesBigRingFrames = 4;
constexpr int kButtonStates = 3; // normal, over, down
constexpr int kTooltipArrowFrames = 4;
constexpr int kTopWidgetFrames = 2;
constexpr int kStarMedalFrames = 15;
constexpr int kRecordsButtonFrames = 2;
constexpr int kCrestRibbonFrames = 7;
constexpr int kCrestMedalFrames = 7;

} // namespace Sorvan
