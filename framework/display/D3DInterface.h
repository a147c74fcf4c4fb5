#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/RenderDevice3D.h"
#include "platform/d3d/D3DResource.h"
#include "platform/window/WindowGeometry.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class DDInterface;
class D3DObject;
class MemoryImage;

// The 3-D render device behind the framework's drawing interface, as the display drives it: start-up,
// end of scene, present, render targets and their copies. A Direct3D 9 or 8 device implements it.
class D3DInterface : public RenderDevice3D {
public:
    // Flags of Flush.
    enum : uint32_t { FLUSH_DRAW = 1, FLUSH_END_SCENE = 2, FLUSH_EVICT = 4, FLUSH_EVICT_AFTER_PRESENT = 8 };

    D3DInterface();
    ~D3DInterface() override;

    // Creates the device for the display. On success the device has set the display's device-presents
    // and version flags, its refresh rate, its screen image and its draw surface. A non-zero *result
    // tells the display to try no other device.
    virtual bool Init(DDInterface* display, int* result, bool testOnly, bool* recommended) = 0;
    // Ends the scene and gives up what the device made; Init may run again afterwards.
    virtual void Cleanup();
    virtual bool Flush(uint32_t flags) = 0;
    // Rectangles in window client coordinates; null means the whole buffer or window.
    virtual bool Present(const WinRect* source, const WinRect* destination) = 0;
    virtual void GetDisplaySize(int* width, int* height) = 0;
    virtual bool IsInScene() { return mInScene; }
    // The device's own back buffer.
    virtual D3DResource* GetRenderTarget() { return mDefaultRenderTarget; }
    // A surface (or a texture when asTexture) that can be rendered into; null on failure. The caller
    // owns the reference.
    virtual D3DResource* CreateRenderTargetImage(int width, int height, bool renderTarget,
                                                 bool asTexture) = 0;
    virtual bool SupportsRenderTargets(bool asTexture) = 0;
    // Filtered copy of source's sourceRect onto destRect of the current render target.
    virtual void StretchRect(D3DResource* source, const Rect& destRect, const Rect& sourceRect) = 0;
    virtual bool SetRenderTarget(D3DResource* surface) = 0;
    virtual void ClearColor(const Color& color) = 0;
    virtual void RemoveImageTextures(MemoryImage* image) = 0;
    // Attaches the object's device data; false when it could not be loaded.
    virtual bool LoadObject(D3DObject* object) = 0;
    // The diagnostics' texts of the device: 0 adapter, 1 library version, 2 display mode, 3 back buffer,
    // 4 texture memory, 5 resources; empty when the device cannot tell.
    virtual std::string DescribeDevice(int kind) {
        (void)kind;
        return std::string();
    }
    // Bytes of texture memory the device holds for the image, and their format (1 A8R8G8B8, 2 A4R4G4B4,
    // 4 R5G6B5, 8 palettised); 0 without textures.
    virtual int GetImageTextureMemory(MemoryImage* image) {
        (void)image;
        return 0;
    }
    virtual int GetImageTextureFormat(MemoryImage* image) {
        (void)image;
        return 0;
    }

    bool mInScene = false;
    D3DResource* mDefaultRenderTarget = nullptr; // one reference held
};

// The last failed device call as "label: error name"; the display turns 3-D off when a frame ends with it
// set.
extern std::string LastD3DError;
// True while a 3-D device object exists.
extern bool D3DDeviceExists;

// Where a failed device call is also kept: the application stores it under "Test3D\RuntimeError".
class D3DErrorHost {
public:
    virtual ~D3DErrorHost() = default;
    virtual void WriteRuntimeError(const std::string& text) = 0;
};
// Null removes the host; returns the previous one.
D3DErrorHost* SetD3DErrorHost(D3DErrorHost* host);

// False for a result that is not negative. Otherwise keeps "label: error name" in LastD3DError and with the
// error host, and returns true.
bool CheckD3DResult(const std::string& label, HRESULT result);

// Makes the two device kinds; installed by a device backend or a test. Either may answer null: that kind
// of device is not present.
class D3DInterfaceFactory {
public:
    virtual ~D3DInterfaceFactory() = default;
    virtual D3DInterface* MakeD3D9Interface() = 0;
    virtual D3DInterface* MakeD3D8Interface() = 0;
};
// Null removes the factory: no 3-D device is present.
void SetD3DInterfaceFactory(D3DInterfaceFactory* factory);
D3DInterface* CreateD3D9Interface();
D3DInterface* CreateD3D8Interface();

} // namespace Sorvan
