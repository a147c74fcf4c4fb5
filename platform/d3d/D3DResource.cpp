#include "platform/d3d/D3DResource.h"

namespace Sorvan {

uint32_t D3DResource::Release() {
    uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
}

} // namespace Sorvan
