// Render contexts of the 3-D device: which render-target image Graphics draws into, and with which states.
#include "framework/display/D3DContext.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager.h"
#include "framework/graphics/DDImage.h"

#include <algorithm>

namespace Sorvan {

D3DContext* D3DInterface::FindContext(const DeviceContext* handle) {
    if (!handle || *handle == 0) return nullptr;
    auto it = mContexts.find(*handle);
    return it == mContexts.end() ? nullptr : it->second;
}

DeviceContext* D3DInterface::CreateContext(DeviceContext* out, Image* destination,
                                           const DeviceContext* source) {
    *out = 0;
    auto* image = dynamic_cast<DDImage*>(destination);
    if (!image || !image->mDisplay || !image->mDisplay->Is3DMode() ||
        !(image->mFlags & MemoryImage::FLAG_RENDERTARGET))
        return out;
    auto* context = new D3DContext();
    if (D3DContext* parent = FindContext(source)) {
        SetCurrentContext(&parent->mHandle);
        context->mImage = parent->mImage;
        context->mStateContext = new StateContext(parent->mStateContext);
        context->mSetUp = true;
        context->mParent = parent;
        parent->mChildren.push_back(context);
    } else {
        context->mImage = image;
        context->mStateContext = new StateContext();
    }
    // Handles are never reused, so a stale one finds nothing.
    context->mHandle = mNextContextHandle++;
    if (mNextContextHandle == 0) mNextContextHandle = 1;
    mContexts[context->mHandle] = context;
    *out = context->mHandle;
    return out;
}

void D3DInterface::DeleteContext(DeviceContext* handle) {
    D3DContext* context = FindContext(handle);
    if (!context) return;
    if (context == mCurrentContext) {
        DeviceContext parent = context->mParent ? context->mParent->mHandle : 0;
        SetCurrentContext(&parent);
    }
    for (D3DContext* child : context->mChildren)
        child->mParent = nullptr;
    if (D3DContext* parent = context->mParent) {
        auto& siblings = parent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), context), siblings.end());
    }
    // The state context hands its changes down to the children's state contexts as it goes.
    delete context->mStateContext;
    mContexts.erase(context->mHandle);
    delete context;
}

void D3DInterface::SetCurrentContext(DeviceContext* handle) {
    D3DContext* context = FindContext(handle);
    if (context == mCurrentContext) return;
    FlushBatch();
    mCurrentContext = context;
    if (!context) {
        SetRenderTargetImage(nullptr);
        if (mStateManager) mStateManager->SwitchContext(nullptr);
        return;
    }
    auto* image = dynamic_cast<DDImage*>(context->mImage);
    if (image) SetRenderTargetImage(image);
    if (!mStateManager) return;
    mStateManager->SwitchContext(context->mStateContext);
    if (!context->mSetUp) {
        SetupViewport(image, true);
        mStateManager->ApplyDirtyStates();
        context->mSetUp = true;
    }
}

void D3DInterface::GetCurrentContext(DeviceContext* out) {
    *out = mCurrentContext ? mCurrentContext->mHandle : 0;
}

void D3DInterface::ClearRect(const Rect& rect) {
    MemoryImage* memory =
        mCurrentContext && mCurrentContext->mImage ? mCurrentContext->mImage->AsMemoryImage() : nullptr;
    if (memory) memory->MemoryImage::ClearRect(rect);
}

void D3DInterface::ForgetContextStates() {
    if (mStateManager) mStateManager->SwitchContext(nullptr);
    // The logs name the old manager's records: each context starts again from the base state.
    for (auto& [handle, context] : mContexts) {
        context->mStateContext->mLog.clear();
        context->mStateContext->mMark = 0;
        context->mStateContext->mMarkStack.clear();
        context->mSetUp = false;
    }
}

} // namespace Sorvan
