#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

#include <string>
#include <vector>

namespace Sorvan {

class Board;
class Font;
class ZarnBoard;
class PersonalScoresWidget;

// The offline end-of-game page beside a finished board: the game's results written into a local page
// shown in the social widget's main view, with the player's personal high scores beside it. Without a
// web view the results are drawn as text in the page's rectangle, so an offline player always sees them.
class OfflineEndGameStatsWidget : public Widget {
public:
    explicit OfflineEndGameStatsWidget(Board* board);
    ~OfflineEndGameStatsWidget() override;

    // Shows the written page in the social widget's main view.
    void ShowOfflineStatsPage();
    // The page's rectangle at the current art resolution.
    static Rect PageRect();

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;

    // The page's query: score, slice lists, multipliers, gems, coins, boosts, volume, xp and the
    // high-score flag, in the page's order.
    static std::string BuildQuery(ZarnBoard& board);
    // The template with its first "^" replaced by the folder and its second by the query, both escaped
    // for a quoted attribute; false when the template holds fewer than two markers.
    static bool FillTemplate(std::string& text, const std::string& folder, const std::string& query);
    // The metrics record of a finished game: 27 fields, each ending in ",".
    static std::string BuildStatsRecord(ZarnBoard& board);
    // The metrics call for a record: the "StatsRoot" setting's "/zarnBeta.pl" with the product code
    // and the record as "clientEventData". Empty (nothing is sent) without an http or https root.
    static std::string StatsCall(const std::string& record);
    // The lines drawn without a web view: "name: value" for each field of the query.
    static std::vector<std::wstring> FallbackLines(const std::string& query);
    // Lines wider than width broken after a comma, each continuation indented.
    static std::vector<std::wstring> BreakAtCommas(const std::vector<std::wstring>& lines, Font* font,
                                                   int width);
    static constexpr int kMostFallbackColumns = 3;

    Board* board;
    CurvedVal fadeCurve;
    PersonalScoresWidget* personalScores = nullptr; // a child
    std::string query;
    bool pageWritten = false;

private:
    // The text drawn without a web view, broken into columns once for the font and page it was laid
    // out for: the query does not change, and measuring every line each frame is not free.
    struct FallbackLayout {
        Font* font = nullptr;
        int width = 0, height = 0;
        std::vector<std::wstring> lines;
        int columns = 1, perColumn = 1;
    };
    const FallbackLayout& LayOutFallback(const Rect& page, int lineHeight);
    FallbackLayout mFallback;
};

} // namespace Sorvan
