#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/Dialog.h"
#include "game/board/BoardHost.h"
#include "game/common/DialogIds.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class ButtonWidget;
class MemoryImage;
class PIEffect;

// The rank bar (dialog 34): how far the player's lifetime points have gone toward the next rank. Fixed
// in the records screen, or animated after a game that raised the rank: it fills, flashes into the new
// rank and cross-fades the crests; its OK button (id 200) reports to the board, which closes it.
class RankBarWidget : public Dialog {
public:
    static constexpr int kDialogId = kRankBarDialog;
    static constexpr int kOkButtonId = BoardHost::kRankBarOkButtonId;

    RankBarWidget(bool animated, unsigned pointsGained);
    ~RankBarWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;

    // The player's rank and lifetime points, online or offline as the social widget says.
    static int ProfileRank();
    static int64_t ProfilePoints();
    // The rank's name; a rank beyond the list has the last name, an empty list none.
    static std::wstring RankName(int rank);
    // The points at the bar's two ends: the rank just completed while the first fill runs, else the
    // current one; and the fraction of them reached (0 for an empty span).
    void GetSpan(uint64_t* start, uint64_t* end) const;
    static float Fraction(int64_t points, uint64_t start, uint64_t end);
    // The part of the fill image shown for a fraction of the span (the fill eases in and out).
    static double FillShown(double fraction);
    // The animated bar's places, relative to the bar: where a crest is drawn before it grows (0 the old
    // rank's, 1 the new one's), the frame behind them, and its two text boxes (0 above the bar, 1 below).
    static Rect CrestRect(int which);
    Rect FrameRect() const;
    Rect TextBox(int which) const;
    // The animated bar's texts and the part of their box they fill.
    static std::wstring Text(int which);
    Rect TextExtent(int which) const;

    CurvedVal opening;
    bool animated;
    ButtonWidget* okButton = nullptr;
    uint32_t pointsGained;
    float fill;
    float secondFill = 0.0f;
    CurvedVal flash, flashStretch, nameScale, oldCrestFade, newCrestFade;
    // The new crest's strength: its fade curve's value while the curve rises, 1 once it has turned back
    // (the curve swells and runs back to 0, but the crest of the rank reached stays once it has come in).
    float newCrestShown = 0.0f;
    PIEffect* effect = nullptr;
    MemoryImage* oldCrest = nullptr;
    MemoryImage* newCrest = nullptr;
};

// Where the parts of a rank's crest come from: the cels of the ribbon, medal (or top medal) and
// decoration images (-1: not drawn), the ribbon's cut, and the number's centre (1200-pixel layout).
struct RankCrestLayout {
    int ribbonCel = -1;
    int ribbonCut = 0;
    int medalCel = -1;
    int topMedalCel = -1;
    int decoCel = -1;
    int numberX = 0, numberY = 0;
};
RankCrestLayout GetRankCrestLayout(int rank, int ribbonCels, int medalCels, int topMedalCels, int decoCels);
// Draws the crest of a rank (counted from 0) into the image, which is cleared first.
void RenderRankCrest(MemoryImage* image, int rank);

} // namespace Sorvan
