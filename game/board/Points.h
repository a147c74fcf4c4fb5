#pragma once
#include "framework/graphics/Color.h"
#include "framework/widget/Widget.h"
#include "game/board/ColorCycle.h"
#include "game/boardgame/PointsTexts.h"

#include <string>
#include <vector>

namespace Sorvan {

class Board;
class Font;
class Graphics;

// A floating score number that rises from matched gems, springs to its target scale and fades: the
// life the game counts, drawn.
class Points : public PointsTextLife {
public:
    Points(Font* font, const std::string& text, int x, int y, float life, const Color& color);
    virtual ~Points() = default;

    virtual void Update();
    virtual void Draw(Graphics* g);

    float x, y;
    float vy;
    bool clampTop = true;
    // No application pointer for the 3-D test: Draw asks the Graphics it draws into for its 3-D side,
    // which is the same answer without tying the board to the application.
    std::wstring text;
    Font* font;
    int32_t modLayerCount = 3;
    ColorCycle cycles[5];
    bool lastLayerCycles = false;
    Color color;
    float wobbleAngle = 0;
    float wobbleAmp;
    int32_t groupId = -1;
    int32_t tag = -1;
    int32_t value = 0;
    // sizeValue is one of the text's stated fields; nothing reads it but its own sums: a text's scale is
    // set from raw.
    int32_t raw = 0;       // points before the multiplier, summed over merged awards
    int32_t sizeValue = 0; // multiplier^0.45 x raw, summed over merged awards
    bool drawn = false;
};

// The board's floating points texts: updated every update, drawn as an overlay above the board.
class PointsManager : public Widget {
public:
    explicit PointsManager(Board* board);
    ~PointsManager() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;

    Points* FindGroup(int groupId) const;
    void Add(Points* points) { texts.push_back(points); }

    Board* board;
    std::vector<Points*> texts;
};

} // namespace Sorvan
