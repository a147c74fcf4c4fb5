#include "framework/graphics/Color.h"

#include "framework/core/StringUtil.h"

#include <cstdio>

namespace Sorvan {

const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);

std::string Color::ToString() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", mRed, mGreen, mBlue, mAlpha);
    return buf;
}

void Color::ToStringProxy(char* buffer, int size) const {
    CopyDebugText(buffer, size, ToString());
}

} // namespace Sorvan
