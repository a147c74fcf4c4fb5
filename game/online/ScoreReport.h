#pragma once
#include <string>

// The score report: the multipart body that carries a finished game to the service, and the digest
// that the service checks it by. The widget's BuildScoreReport assembles it from a board.
namespace Sorvan {

class Board;

// The boundary between the body's parts, also handed to the browser with the post.
inline constexpr const char kReportBoundary[] = "---------------------------7d3e1f30eec";

// The constant shared with the service: the build's QUORZARN_REPORT_KEY (empty by default) unless a
// test set its own. Never logged.
const std::string& ScoreReportKey();
// A test's key; null gives the build's key back.
void SetScoreReportKeyForTests(const std::string* key);

// 32 lower-case hex digits of the MD5 of the bytes.
std::string MD5HexOf(const std::string& bytes);
// One named part: "--", the boundary, its header, an empty line, the value as it is, CRLF.
void AppendFormField(std::string& body, const char* name, const std::string& value);
// The points and speed-bonus lists of the 5-second slices, slot 13 (only in a game longer than a
// minute) down to 0, joined by ","; the report and the offline page share them. `logEachSlice` writes
// "Points: %d, Speed: %d" per slice to the debug output, as the offline page does.
void AppendSliceLists(Board& board, std::string& points, std::string& speedBonus, bool logEachSlice = false);
// The service keys of the boosts used in the game, in boost order, joined by ",".
std::string UsedBoostKeys(const Board& board);
// The board's collected coins, plus 100 times its multiplier for a finished game of 1000 or more.
int CoinsEarned(const Board& board);

} // namespace Sorvan
