#include "game/boardgame/PointsTexts.h"

#include "game/boardgame/BoardGame.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

bool PointsTextLife::Step() {
    if (delay > 0) {
        --delay;
        return false;
    }
    if (state == 0) {
        scaleVel = ((targetScale - scale) * scaleSpring + scaleVel) * scaleDamping;
        scale += scaleVel;
        if (scale < targetScale && !wobble) scale = targetScale;
    } else {
        fade -= TWEAK_FLOAT(8, 0.05f);
        scale -= TWEAK_FLOAT(9, 0.03f);
        if (scale <= 0 || fade <= 0) dead = true;
    }
    life -= 0.01f;
    if (life <= 0 && state == 0) state = 1;
    return true;
}

void PointsTextLife::Join() {
    fade = 1.0f;
    targetScale = std::min(1.0f, targetScale + 0.05f);
    life = 1.0f;
}

const PointsText& PointsTexts::Raise(int x, int y, int raw, int awarded, int multiplier, uint32_t tint,
                                     int group, int moveId, bool& joined) {
    double size = std::pow(static_cast<double>(multiplier), 0.45) * raw;
    int sizeValue = size < kMaxAward ? static_cast<int>(size) : static_cast<int>(kMaxAward);
    auto found = group == -1 ? texts.end()
                             : std::find_if(texts.begin(), texts.end(),
                                            [group](const PointsText& t) { return t.group == group; });
    joined = found != texts.end();
    if (joined) {
        found->value = SaturatingSum(found->value, awarded);
        found->raw = SaturatingSum(found->raw, raw);
        found->sizeValue = SaturatingSum(found->sizeValue, sizeValue);
        found->life.Join();
        return *found;
    }
    // Bigger awards rise bigger: the scale grows with the points before the multiplier.
    float t1 =
        std::clamp((static_cast<float>(raw) - TWEAK_FLOAT(10, 50.0f)) / TWEAK_FLOAT(11, 1000.0f), 0.0f, 1.0f);
    PointsText& text = texts.emplace_back();
    text.x = x;
    text.y = std::max(y, 120);
    text.tint = tint;
    text.group = group;
    text.tag = moveId;
    text.value = awarded;
    text.raw = raw;
    text.sizeValue = sizeValue;
    text.life.targetScale =
        TWEAK_FLOAT(12, 0.6f) + (TWEAK_FLOAT(13, 1.0f) - TWEAK_FLOAT(12, 0.6f)) * std::min(1.0f, 2 * t1);
    text.life.scaleSpring = TWEAK_FLOAT(14, 0.15f);
    text.life.scaleDamping = TWEAK_FLOAT(15, 0.8f);
    return text;
}

bool PointsTexts::TakeFresh(PointsText& out) {
    for (PointsText& text : texts)
        if (text.fresh) {
            text.fresh = false;
            out = text;
            return true;
        }
    return false;
}

void PointsTexts::Age() {
    for (PointsText& text : texts) {
        text.fresh = false;
        text.life.Step();
    }
    std::erase_if(texts, [](const PointsText& t) { return t.life.dead; });
}

} // namespace Sorvan
