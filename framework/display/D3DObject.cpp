#include "framework/display/D3DObject.h"

#include "framework/display/DDInterface.h"

namespace Sorvan {

D3DObjectMesh::~D3DObjectMesh() {
    if (mVertexBuffer) mVertexBuffer->Release();
    if (mIndexBuffer) mIndexBuffer->Release();
}

D3DObject::D3DObject(DDInterface* display) : mDisplay(display) {
    if (mDisplay) {
        ScopedLock lock(mDisplay->mCritSect);
        mDisplay->m3DObjectSet.insert(this);
    }
}

D3DObject::~D3DObject() {
    if (mListener) mListener->OnObjectDestroyed(this);
    delete mFrame;
    mFrame = nullptr;
    if (mDisplay) {
        ScopedLock lock(mDisplay->mCritSect);
        mDisplay->m3DObjectSet.erase(this);
    }
}

void D3DObject::ReleaseFrame() {
    delete mFrame;
    mFrame = nullptr;
}

void D3DObject::SetListener(D3DObjectListener* listener) {
    mListener = listener;
}

} // namespace Sorvan
