#pragma once
#include "framework/graphics/RenderDevice.h"

#include <vector>

namespace Sorvan {

class Image;
class StateContext;

// The record behind a context handle of the 3-D device: a render-target image drawn with a state context
// of its own. A child starts from its parent's state and sees the parent's later changes.
struct D3DContext {
    DeviceContext mHandle = 0;
    Image* mImage = nullptr;
    StateContext* mStateContext = nullptr; // owned
    // The viewport and projection of the image have been set in this context.
    bool mSetUp = false;
    D3DContext* mParent = nullptr;
    std::vector<D3DContext*> mChildren;
};

} // namespace Sorvan
