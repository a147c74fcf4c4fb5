#include "game/board/ColorCycle.h"

namespace Sorvan {

namespace {

const std::vector<Color>& DefaultKeys() {
    static const std::vector<Color> keys = {Color(255, 0, 0),   Color(255, 255, 0), Color(0, 255, 0),
                                            Color(0, 255, 255), Color(0, 0, 255),   Color(255, 0, 255)};
    return keys;
}

} // namespace

ColorCycle::ColorCycle() : keys(DefaultKeys()) {}

void ColorCycle::Update() {
    if (speed == 0) return;
    int n = static_cast<int>(keys.size());
    if (n == 0) {
        color = Color(0, 0, 0, 0);
        return;
    }
    if (n == 1) {
        color = keys[0];
        return;
    }
    position += speed * 0.01f;
    if (position >= 1) {
        if (!loop) {
            position = 1;
            color = keys[n - 1];
            return;
        }
        while (position >= 1)
            position -= 1;
    }
    float e = static_cast<float>(n) * position;
    int i = static_cast<int>(e);
    int j = (i + 1) % n;
    if (!loop && j < i) j = i;
    float f = e - static_cast<float>(i);
    const Color& a = keys[i];
    const Color& b = keys[j];
    auto mix = [f](int x, int y) {
        return static_cast<int>(f * static_cast<float>(y) + (1 - f) * static_cast<float>(x));
    };
    color.mRed = mix(a.mRed, b.mRed);
    color.mGreen = mix(a.mGreen, b.mGreen);
    color.mBlue = mix(a.mBlue, b.mBlue);
    color.mAlpha = static_cast<int>(
        (f * static_cast<float>(b.mAlpha) + (1 - f) * static_cast<float>(a.mAlpha)) * alphaScale);
    if (brightness != 0) {
        int d = static_cast<int>(brightness * 255);
        auto add = [d](int c) {
            int v = c + d;
            return d > 0 ? (v > 255 ? 255 : v) : (v < 0 ? 0 : v);
        };
        color.mRed = add(color.mRed);
        color.mGreen = add(color.mGreen);
        color.mBlue = add(color.mBlue);
    }
}

void ColorCycle::SetPosition(float p) {
    while (p >= 1)
        p -= 1;
    position = p;
    Update();
}

} // namespace Sorvan
