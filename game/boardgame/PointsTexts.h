#pragma once
#include <cstdint>
#include <vector>

namespace Sorvan {

// How long a points text lives: it holds while its life runs down, springing to its scale, then fades
// and shrinks until it is gone. The screen draws it; the game counts it too, because an award joins
// the text of its group while that text lives, and the speed bonus rises on the newest text.
struct PointsTextLife {
    int32_t state = 0; // 0 shown, 1 fading out
    float life = 1.0f;
    float fade = 1.0f;
    float scale = 0, targetScale = 0, scaleVel = 0, scaleDamping = 0, scaleSpring = 0;
    // A wobbling text may spring below its scale.
    bool wobble = false;
    int32_t delay = 0;
    bool dead = false;

    // One update of its life; false while it waits out its delay (then nothing of it moves).
    bool Step();
    // Another award of its group: it shows in full again, a little bigger.
    void Join();
};

// A text an award raised, as the game counts it.
struct PointsText {
    // Where it rose, art pixels: never above y 120.
    int x = 0, y = 0;
    uint32_t tint = 0; // 0xAARRGGBB
    int group = -1;
    int tag = -1; // the move that raised it
    // The awards shown (after the multiplier), their points before it and their size, summed over joins.
    int value = 0, raw = 0, sizeValue = 0;
    // Raised since the last update and not yet carrying a speed bonus.
    bool fresh = true;
    PointsTextLife life;
};

// The game's points texts, in the order they rose.
class PointsTexts {
public:
    // The text an award of raw points, worth awarded at the multiplier, shows: its group's text while
    // that one lives (joined is then true), else a new one at (x, y).
    const PointsText& Raise(int x, int y, int raw, int awarded, int multiplier, uint32_t tint, int group,
                            int moveId, bool& joined);
    // The first fresh text, copied, which from now on is not fresh; false when none is.
    bool TakeFresh(PointsText& out);
    // One update: every text's life steps, the ones gone leave, none is fresh any more.
    void Age();
    void Clear() { texts.clear(); }
    const std::vector<PointsText>& All() const { return texts; }

private:
    std::vector<PointsText> texts;
};

} // namespace Sorvan
