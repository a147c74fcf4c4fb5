#pragma once
#include "framework/graphics/Color.h"

#include <vector>

namespace Sorvan {

// A colour that moves through a list of key colours, advanced once per update by its owner.
class ColorCycle {
public:
    ColorCycle();

    void Update();
    void SetPosition(float p);

    Color color = Color(0, 0, 0, 255);
    float position = 0;
    float speed = 1.0f; // hundredths of the cycle per update
    float brightness = 0;
    float alphaScale = 1.0f;
    bool loop = true;
    std::vector<Color> keys;
};

} // namespace Sorvan
