#pragma once
#include "framework/graphics/SharedImage.h"
#include "platform/d3d/D3DResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class D3DObject;
class DDInterface;

// Told about a 3-D object's loading, drawing and end; every operation does nothing unless overridden.
class D3DObjectListener {
public:
    virtual ~D3DObjectListener() = default;
    virtual void OnObjectLoading(D3DObject*) {}
    virtual void OnMeshProperty(D3DObject*, const std::string& /*group*/, const std::string& /*mesh*/,
                                const std::string& /*key*/, const std::string& /*value*/) {}
    // Leaves the reference empty to let the device load the texture itself.
    virtual void LoadMeshTexture(SharedImageRef& /*out*/, D3DObject*, const std::string& /*group*/,
                                 const std::string& /*mesh*/, const std::string& /*key*/,
                                 const std::string& /*fileName*/) {}
    virtual void OnBeforeDrawObject(D3DObject*) {}
    virtual void OnAfterDrawObject(D3DObject*) {}
    virtual void OnBeforeDrawMesh(D3DObject*, const std::string& /*group*/, const std::string& /*mesh*/,
                                  bool /*hasBump*/) {}
    virtual void OnAfterDrawMesh(D3DObject*, const std::string& /*group*/, const std::string& /*mesh*/) {}
    virtual void OnObjectDestroyed(D3DObject*) {}
    virtual void Reserved8(D3DObject*) {}
};

// One textured triangle mesh of an object. Its vertices and indices stay in memory until the first draw
// moves them into device buffers.
class D3DObjectMesh {
public:
    static constexpr int kVertexStride = 36;

    D3DObjectMesh() = default;
    // The mesh owns its data and buffers: one owner each.
    D3DObjectMesh(const D3DObjectMesh&) = delete;
    D3DObjectMesh& operator=(const D3DObjectMesh&) = delete;
    virtual ~D3DObjectMesh();

    std::string mGroupName, mMeshName;
    SharedImageRef mTexture, mBumpTexture;
    uint32_t mVertexFormat = 0;
    int32_t mVertexStride = kVertexStride;
    int32_t mVertexCount = 0;
    int32_t mIndexCount = 0;                  // three per triangle
    std::unique_ptr<uint8_t[]> mVertexData;   // null once in the vertex buffer
    std::unique_ptr<uint16_t[]> mIndexData;   // null once in the index buffer
    D3DVertexBuffer* mVertexBuffer = nullptr; // one reference
    D3DIndexBuffer* mIndexBuffer = nullptr;   // one reference
};

// What a device's LoadObject attaches to an object: its meshes on that device, in file order.
class D3DObjectFrame {
public:
    virtual ~D3DObjectFrame() = default;
    std::vector<std::unique_ptr<D3DObjectMesh>> mMeshes;
};

// A named 3-D model. It belongs to the display's set of 3-D objects from construction to destruction;
// a frame is attached while the device has it loaded.
class D3DObject {
public:
    explicit D3DObject(DDInterface* display);
    D3DObject(const D3DObject&) = delete;
    D3DObject& operator=(const D3DObject&) = delete;
    virtual ~D3DObject();

    // Drops the device data; the object is loaded again on demand.
    virtual void ReleaseFrame();
    virtual void SetListener(D3DObjectListener* listener);

    std::string mName;
    D3DObjectFrame* mFrame = nullptr; // owned
    // The last load failed: the object has nothing (or only part) to draw, and waits for no device data.
    bool mLoadFailed = false;
    D3DObjectListener* mListener = nullptr;
    DDInterface* mDisplay;
};

} // namespace Sorvan
