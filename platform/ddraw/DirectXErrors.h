#pragma once
#include "platform/ddraw/DDrawTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan {

// One result name of the display, 3-D and sound layers and the value it stands for.
struct DirectXErrorName {
    uint32_t code;
    const char* name;
};

// Every named result, DirectDraw first, then Direct3D, DirectSound and the one general COM name. Each name
// has a value of its own; the values no caller fixes lie in facility 0x876 (display, 3-D) or 0x878 (sound).
const DirectXErrorName* DirectXErrorNames(size_t* count);

// The name of a result ("DDERR_SURFACELOST"); any other code in lower-case hexadecimal without prefix.
std::string GetDirectXErrorString(HRESULT code);

} // namespace Sorvan
