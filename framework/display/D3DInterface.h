#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/RenderDevice3D.h"
#include "platform/d3d/D3DResource.h"
#include "platform/window/WindowGeometry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Sorvan {

class DDInterface;
class DDImage;
class D3DObject;
class ImageTextures;
class D3DStateManager;
class D3DDynamicVertexBuffer;
struct D3DContext;
class D3DRenderEffect;
class EffectDefinition;
class MemoryImage;
class Window;

// The vertex of all 2-D drawing: pre-transformed position, two colours and one texture coordinate pair
// (format D3DFVF_SCREENVERTEX, 32 bytes).
struct ScreenVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t diffuse = 0, specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(ScreenVertex) == 32);
// The vertex at t between a and b: position and texture coordinates, and the colour when they differ.
void LerpScreenVertex(const ScreenVertex& a, const ScreenVertex& b, ScreenVertex* out, float t);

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
    // Attaches the object's device data; false when it could not be loaded.
    virtual bool LoadObject(D3DObject* object);
    // The diagnostics' texts of the device: 0 adapter, 1 library version, 2 display mode, 3 back buffer,
    // 4 texture memory, 5 resources; empty when the device cannot tell.
    virtual std::string DescribeDevice(int kind) {
        (void)kind;
        return std::string();
    }
    // Bytes of texture memory the device holds for the image, and their format (1 A8R8G8B8, 2 A4R4G4B4,
    // 4 R5G6B5, 8 palettised); 0 without textures.
    int GetImageTextureMemory(MemoryImage* image) override;
    int GetImageTextureFormat(MemoryImage* image) override;

    // The triangle batch: 2-D drawing collects here and reaches the device as lists of up to 200
    // triangles. Strips and fans keep their winding when batched: a strip of 3 becomes (0,1,2), (2,1,3),
    // (2,3,4).
    void DrawBatched(uint32_t primitiveType, uint32_t primitiveCount, const ScreenVertex* vertices);
    void FlushBatch();
    // Called before every draw the batch sends; false drops that draw.
    using DrawHook = bool (*)(uint32_t value, uint32_t type, uint32_t count, const void* vertices,
                              int stride);
    using PrimitiveFilter = bool (*)(uint32_t value, uint32_t type, uint32_t count, const void* vertices,
                                     int stride, Rect* clip);
    void SetDrawHook(DrawHook hook, uint32_t value) {
        mDrawHook = hook;
        mDrawHookValue = value;
    }
    void SetPrimitiveFilter(PrimitiveFilter filter, uint32_t value) {
        mPrimitiveFilter = filter;
        mPrimitiveFilterValue = value;
    }

    // Begins the scene on demand; false while nothing may be drawn (minimised, target lost).
    bool EnsureInScene();
    void SetupViewport(DDImage* image, bool applyOverride);
    int GetShadeOverride();
    void SetDrawMode(int drawMode);

    // Setters that draw the pending batch first, and only when the value changes.
    void SetRenderStateCached(uint32_t value, uint32_t state);
    void SetTextureStageStateCached(uint32_t value, uint32_t stage, uint32_t type);
    void SetSamplerStateCached(uint32_t value, uint32_t stage, uint32_t type);
    HRESULT SetTextureCached(int stage, D3DBaseTexture* texture);
    void SetTransformMatrix(uint32_t transform, const Matrix4& matrix);

    void SetWireframe(bool on);
    void SetLighting(bool on);
    void SetAmbient(const Color& color);
    void SetTextureFactor(uint32_t argb);
    void SetTextureCoordSource(int stage, int index, int kind);
    void SetTextureTransform(int stage, const Matrix4* matrix, int count);

    // RenderDevice3D
    void PushTransform(const Matrix3& m, bool concatenate) override;
    void PopTransform() override;
    void PopTransformTo(Matrix3* out) override;
    void SetBltDepth(float depth) override;
    void SetDepthTest(int compare, bool write) override;
    void SetAlphaTest(int compare, int reference) override;
    void SetBlendOverride(int source, int destination) override;
    void SetCulling(bool cw, bool ccw) override;
    void SetWorldTransform(const Matrix4* m) override;
    void SetViewTransform(const Matrix4* m) override;
    void SetProjectionTransform(const Matrix4* m) override;
    void SetTextureWrap(int stage, bool wrap) override;
    void SetTextureLinearFilter(int stage, bool linear) override;
    void PushState() override;
    void PopState() override;
    void DrawObject(D3DObject* object, const Matrix4* world, const Color& color, bool setDefaults) override;

    // Device wrappers the shared code above calls; the devices implement them.
    virtual HRESULT BeginScene() { return static_cast<HRESULT>(0x8876086Cu); }
    virtual HRESULT SetDeviceRenderTarget(D3DResource*) { return static_cast<HRESULT>(0x8876086Cu); }
    virtual void DrawPrimitiveInternal(uint32_t type, uint32_t count, const void* vertices, int stride,
                                       uint32_t fvf) {
        (void)type, (void)count, (void)vertices, (void)stride, (void)fvf;
    }
    virtual HRESULT CreateVertexBuffer(uint32_t length, bool dynamic, uint32_t fvf, uint32_t pool,
                                       D3DVertexBuffer** out) {
        (void)length, (void)dynamic, (void)fvf, (void)pool, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    HRESULT LockVertexBuffer(D3DVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data,
                             uint32_t flags);
    HRESULT UnlockVertexBuffer(D3DVertexBuffer* buffer);
    // 3-D objects: index buffers, indexed draws and the capability bits (0x02 pixel shaders 2.0).
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t pool, D3DIndexBuffer** out) {
        (void)length, (void)pool, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) {
        (void)type, (void)minIndex, (void)vertexCount, (void)startIndex, (void)primitiveCount;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    HRESULT LockIndexBuffer(D3DIndexBuffer* buffer, uint32_t offset, uint32_t size, void** data,
                            uint32_t flags);
    HRESULT UnlockIndexBuffer(D3DIndexBuffer* buffer);
    virtual int GetCapsFlags() { return 0; }
    virtual HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t stride) {
        (void)stream, (void)buffer, (void)stride;
        return static_cast<HRESULT>(0x8876086Cu);
    }

    // Image textures: the device wrappers they are made and filled through (format codes of
    // TextureConvert.h), the images' records, and the palette slots.
    virtual HRESULT CreateTexture(int width, int height, int levels, bool renderTarget, int formatCode,
                                  uint32_t pool, D3DTexture** out) {
        (void)width, (void)height, (void)levels, (void)renderTarget, (void)formatCode, (void)pool, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT CreateCubeTexture(int edge, int formatCode, D3DCubeTexture** out) {
        (void)edge, (void)formatCode, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT CreateVolumeTexture(int edge, int formatCode, D3DVolumeTexture** out) {
        (void)edge, (void)formatCode, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) {
        (void)source, (void)destination;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT SetPaletteEntries(int slot, const PaletteEntry* entries) {
        (void)slot, (void)entries;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT GetPaletteEntries(int slot, PaletteEntry* entries) {
        (void)slot, (void)entries;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT CreateOffscreenSurface(int width, int height, int formatCode, D3DSurface** out) {
        (void)width, (void)height, (void)formatCode, (void)out;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) {
        (void)renderTarget, (void)destination;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    // The top-left width x height pixels of a 32-bit render target as 0xXXRRGGBB, read through a
    // system-memory copy: what the screen shows, for screenshots and tests.
    bool ReadRenderTargetPixels(D3DSurface* target, int width, int height, std::vector<uint32_t>* out);
    bool PrepareImage(MemoryImage* image) override;
    bool ReadBackImage(MemoryImage* image) override;
    void SetTexture(int stage, Image* image) override { SetImageTexture(stage, image); }
    bool SetImageTexture(int stage, Image* image);
    // Makes the image's texture the render target; null goes back to the screen's target.
    bool SetRenderTargetImage(DDImage* image);
    // 2-D drawing on the device.
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverageLeft, int coverageTop,
                                   int coveragePitch, int coverageHeight) override;
    void FillPoly(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                  int ty) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                  bool antiAlias) override;
    void Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) override;
    void BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltRotated(Image* image, float x, float y, const Rect* src, const Rect& clip, const Color& color,
                    int drawMode, double angle, float cx, float cy) override;
    void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                   const Color& color, int drawMode, const Rect& src, bool linear) override;
    void BltTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count, const Color& color,
                         int drawMode, float tx, float ty, bool linear, const Rect* clip) override;
    void BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) override;
    void StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip, const Color& color,
                    int drawMode, bool fast, bool mirror) override;
    void DrawPrimitive(uint32_t vertexFormat, int primitiveType, const void* vertices, int primitiveCount,
                       const Color& color, int drawMode, float x, float y, bool linear) override;
    void BltCore(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                 bool linear);
    void BltMatrixCore(const Matrix3& matrix, Image* image, const Rect* clip, const Color& color,
                       int drawMode, const Rect& src, bool linear, float x, float y, bool centre);
    // Clips the polygon to the rectangle and draws what is left as a fan.
    void DrawClippedFan(const std::vector<ScreenVertex>& polygon, const Rect& clip);
    void DrawTiledImage(const Color& color, ImageTextures* textures, MemoryImage* image, int drawMode,
                        float x, float y, const Rect& src);
    void DrawTiledImageMatrix(const Color& color, ImageTextures* textures, MemoryImage* image, int drawMode,
                              const Matrix3& matrix, const Rect& src, const Rect* clip, float tx, float ty,
                              bool centre);
    void DrawTiledTriangles(ImageTextures* textures, const TriVertex (*triangles)[3], int count,
                            const Color& color, float tx, float ty, const Rect* clip);
    float BltDepth();
    void CountTexturesDrawn(ImageTextures* textures);
    void SelectTile(ImageTextures* textures, D3DTexture* texture);
    // Hands the picture drawn so far on the screen's target to *image and gives the screen a fresh target
    // (*surface, made on the first call).
    DDImage* SwapScreenTarget(DDImage** image, D3DResource** surface);
    virtual void RemoveImageTextures(MemoryImage* image);
    // The display's format number of the back buffer, which decides dithering and render-target formats.
    uint32_t GetDisplayFormat() const { return mBackBufferFormat; }

    // Render contexts: the handles Graphics holds for render-target images, each with its own state context.
    DeviceContext* CreateContext(DeviceContext* out, Image* destination,
                                 const DeviceContext* source) override;
    void DeleteContext(DeviceContext* context) override;
    void SetCurrentContext(DeviceContext* context) override;
    void GetCurrentContext(DeviceContext* out) override;
    void ClearRect(const Rect& rect) override;
    // Null for 0 and for handles that were deleted.
    D3DContext* FindContext(const DeviceContext* handle);
    // Gives every context a fresh state context when the state manager goes away.
    void ForgetContextStates();

    bool mInScene = false;
    D3DResource* mDefaultRenderTarget = nullptr; // one reference held

    std::vector<Matrix3> mTransformStack;
    PrimitiveFilter mPrimitiveFilter = nullptr;
    uint32_t mPrimitiveFilterValue = 0;
    DrawHook mDrawHook = nullptr;
    uint32_t mDrawHookValue = 0;
    D3DStateManager* mStateManager = nullptr; // owned
    DDInterface* mDisplay = nullptr;
    Window* mWindow = nullptr;
    int mBackBufferWidth = 640, mBackBufferHeight = 480;
    int mColorDepth = 16;
    float mFieldOfView = 0.7853982f;
    float mNearPlane = 0.1f, mFarPlane = 100.0f;
    uint32_t mBackBufferFormat = 0;
    bool mWindowed = true;
    bool mDepthNeedsClear = true;
    bool mEvictAfterPresent = false;
    D3DDynamicVertexBuffer* mDynamicVertexBuffer = nullptr; // owned
    D3DResource* mHeldTarget = nullptr;                     // one reference
    D3DResource* mCurrentTarget = nullptr;
    DDImage* mCurrentTargetImage = nullptr;
    std::set<MemoryImage*> mTextureImages;
    std::vector<int> mFreePaletteSlots;
    std::string mDescriptionTexts[2];
    int mTextureBytes = 0, mImageBytes = 0;
    uint32_t mTextureBytesThisFrame = 0;
    uint32_t mFrameNumber = 1;
    static constexpr uint32_t kBatchCapacity = 600;
    std::vector<ScreenVertex> mBatch;
    uint32_t mBatchUsed = 0;
    uint32_t mDrawCalls = 0, mPrimitives = 0;
    std::map<DeviceContext, D3DContext*> mContexts; // owned
    DeviceContext mNextContextHandle = 1;
    D3DContext* mCurrentContext = nullptr;

    // Render effects: one per definition, made on the first request and kept until Cleanup.
    RenderEffect* GetEffect(EffectDefinition* definition);
    RenderEffect* GetEffect(RenderEffectDefinition* definition) override;
    void DeleteEffects();
    virtual int GetMaxTextureStages() { return 0; }
    virtual HRESULT ValidateDevice(uint32_t* passes) {
        if (passes) *passes = 0;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    // From bytecode, or shader text after D3DShaderTextTag; the older device makes no shaders.
    virtual HRESULT CreateVertexShader(const uint32_t* tokens, D3DVertexShader** out) {
        (void)tokens;
        *out = nullptr;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    virtual HRESULT CreatePixelShader(const uint32_t* tokens, D3DPixelShader** out) {
        (void)tokens;
        *out = nullptr;
        return static_cast<HRESULT>(0x8876086Cu);
    }
    // Recompiles the effects whose definitions name a source file; false here, where nothing compiles.
    virtual bool ReloadEffects() { return false; }
    std::map<EffectDefinition*, D3DRenderEffect*> mEffects; // owned
    // Effects replaced by a reload: callers may still hold them, so they live until Cleanup.
    std::vector<D3DRenderEffect*> mRetiredEffects;

protected:
    void ResetPaletteSlots();
};

// The last failed device call as "label: error name"; the display turns 3-D off when a frame ends with it
// set.
extern std::string LastD3DError;
// True while a 3-D device object exists.
extern bool D3DDeviceExists;

// What the running device's capabilities allow for textures; filled by the device's start-up.
struct TextureCaps {
    int mMinWidth = 64, mMinHeight = 64, mMaxWidth = 64, mMaxHeight = 64;
    int mMaxAspectRatio = 1;
    bool mPowerOfTwo = false;
};
// Process-wide values of the running device: supported back-buffer formats (1 X8R8G8B8, 4 R5G6B5), texture
// format codes (1 A8R8G8B8, 2 A4R4G4B4, 4 R5G6B5, 8 P8), the texture limits, and whether the device can
// stretch-copy from a texture's surface.
extern uint32_t gSupportedRenderTargetFormats;
extern uint32_t gSupportedTextureFormats;
extern TextureCaps gTextureCaps;
extern bool gStretchRectFromTextures;
// Back to the values before any device started; for tests.
void ResetD3DProcessValues();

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
// Null removes the factory: the real devices are made, and start when their module is registered.
void SetD3DInterfaceFactory(D3DInterfaceFactory* factory);
D3DInterface* CreateD3D9Interface();
D3DInterface* CreateD3D8Interface();

} // namespace Sorvan
