#pragma once
#include <array>
#include <cstdint>

namespace Sorvan {

class MemoryImage;
class NativeDisplay;
class RenderDevice3D;

// What images and Graphics need of the running application: its set of memory images, its display's
// pixel format and its 3-D device. The application object implements it; tests supply their own.
class GraphicsHost {
public:
    virtual ~GraphicsHost() = default;
    virtual void AddMemoryImage(MemoryImage* image) = 0;
    virtual void RemoveMemoryImage(MemoryImage* image) = 0;
    virtual void RemoveImageData(MemoryImage* image) = 0;
    virtual bool Is3DAccelerated() = 0;
    virtual NativeDisplay* GetNativeDisplay() = 0;
    virtual RenderDevice3D* Get3DDevice() = 0;
};

// The running application's host; null while none exists (images then belong to nobody). The display
// installs it.
void SetGraphicsHost(GraphicsHost* host);
GraphicsHost* GetGraphicsHost();

// The additive saturation table: entry i = min(i, 255), so two channels summed index their clamped sum.
extern const std::array<uint8_t, 512> gSaturationTable;

} // namespace Sorvan
