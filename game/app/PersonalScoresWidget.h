#pragma once
#include "framework/widget/Widget.h"

#include <cstdint>
#include <string>

namespace Sorvan {

// The machine's top ten as rows of place, name, date and score: the current player's rows gold, the
// score just made pink with a pulsing glow while its board exists, other players' rows silver.
class PersonalScoresWidget : public Widget {
public:
    enum RowKind { ROW_EMPTY, ROW_OTHER, ROW_OWN, ROW_JUST_MADE };

    PersonalScoresWidget();

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseLeave() override;

    // How entry i of the application's table is drawn; names are compared with their letter case.
    static RowKind GetRowKind(int i);
    // "month/day/year" in local time, two digits each.
    static std::wstring FormatDate(int64_t time);
    // A row's texts: where each is drawn relative to the widget (from the font's ascent to its descent;
    // empty for an empty row), and what it says. The name is cut to its room when g is given.
    enum RowTextKind { TEXT_NAME, TEXT_DATE, TEXT_SCORE };
    static Rect TextRect(int i, int which, Graphics* g);
    static std::wstring RowText(int i, int which);
};

} // namespace Sorvan
