#pragma once
#include <string>

namespace Sorvan {

class D3DObject;
class DDInterface;
class SharedImageRef;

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

// What a device's LoadObject attaches to an object: its meshes on that device.
class D3DObjectFrame {
public:
    virtual ~D3DObjectFrame() = default;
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
    D3DObjectListener* mListener = nullptr;
    DDInterface* mDisplay;
};

} // namespace Sorvan
