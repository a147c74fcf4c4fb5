#pragma once
#include "framework/graphics/IDXSurface.h"
#include "framework/graphics/MemoryImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan {

class DDImage;

// The display as display images need it: its image set, its mode, its surface wrappers and its pixel
// layout with per-channel saturation tables. The display component implements it.
class ImageDisplayHost : public NativeDisplay {
public:
    virtual GraphicsHost* GetGraphicsHost() = 0;
    virtual void AddImage(DDImage* image) = 0;
    virtual void RemoveImage(DDImage* image) = 0;
    virtual bool Is3DMode() = 0;
    // 7 without a 3-D device, else 9 or 8.
    virtual int SurfaceKind() = 0;
    virtual IDXSurface* CreateSurfaceWrapper(int kind) = 0;
    virtual bool IsCursorAreaImage(const DDImage* image) = 0;
    // Channel 0 red, 1 green, 2 blue: entry i = min(i, channel maximum), 2 x maximum + 1 entries.
    virtual const uint32_t* SaturationTable(int channel) = 0;
};

// The display images are made for when none is named (the application's display); null before it exists.
// The display installs itself.
void SetImageDisplayHost(ImageDisplayHost* display);
ImageDisplayHost* GetImageDisplayHost();
// True when the display stores red above green above blue; picks the fixed-layout fast paths.
extern bool gDisplayRGBOrder;
// True at start. While false, 16-bit surfaces are blended by the general per-channel path instead of the
// spread-form shortcuts, so a caller can rule the shortcuts out of a comparison.
extern bool gFastBlend16;
// True at start when the processor has 256-bit integer lanes: the busiest 32-bit surface loops then work
// eight pixels at a time. Both widths give the same bits; a caller may clear it to compare them.
extern bool gWideLanes;

// A memory image whose pixels may live on a display surface instead: opaque images drawn on a 2-D display
// keep their pixels there; any software drawing brings them back.
class DDImage : public MemoryImage {
public:
    explicit DDImage(ImageDisplayHost* display);
    DDImage();
    DDImage(const DDImage&) = delete;
    ~DDImage() override;

    static DDImage* DDImageForDisplay(ImageDisplayHost* display) { return new DDImage(display); }

    // MemoryImage overrides
    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReInit() override;
    void BitsChanged() override;
    void CommitBits() override;
    void DeleteNativeData() override;
    void Create(int width, int height) override;
    uint32_t* GetBits() override;
    bool Palletize() override;

    // Drawing straight on the locked surface.
    virtual void SurfaceFillRect(const Rect& rect, const Color& color);
    virtual void SurfaceFillRectAdditive(const Rect& rect, const Color& color);
    virtual void SurfaceBlt(Image* image, int x, int y, const Rect& src, const Color& color);
    virtual void SurfaceBltAdditive(Image* image, int x, int y, const Rect& src, const Color& color);
    virtual void SurfaceDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceBltMirror(Image* image, int x, int y, const Rect& src, const Color& color);
    virtual void SurfaceBltMirrorAdditive(Image* image, int x, int y, const Rect& src, const Color& color);
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    virtual void RecreateSurface(void* surface);
    // The filtered copy of the whole image onto the whole of `destination`, read in place from an 8-8-8
    // surface while no software pixels are held: the pixels a filtered stretch from GetBits gives, without
    // reading the surface back. False, with nothing drawn, where it cannot be read so.
    bool FilteredCopyFromSurface(MemoryImage* destination);

    // RenderDevice overrides
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverageLeft, int coverageTop,
                                   int coveragePitch, int unused) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                  bool antiAlias) override;
    void Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) override;
    void BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltRotated(Image* image, float x, float y, const Rect* src, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                   const Color& color, int drawMode, const Rect& src, bool blend) override;
    void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int triangleCount,
                         const Color& color, int drawMode, float tx, float ty, bool blend,
                         const Rect* clip) override;
    void BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) override;
    void StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch, bool mirror) override;

    // Images kept decoded by the outside cache service under (file path, "DDImage5:" + kind); the kind
    // "*" stands for every kind of the file. Without the service: false, null, nothing stored.
    static bool HasCachedData(const std::string& kind, const std::string& filePath);
    static bool InvalidateCachedData(const std::string& kind, const std::string& filePath);
    static DDImage* LoadFromCache(const std::string& filePath, const std::string& kind);
    void StoreInCache(const std::string& filePath, const std::string& kind);
    // An image from the bytes of a cache entry; null when the bytes are short or inconsistent.
    static DDImage* ReadFromCacheEntry(const uint8_t* data, size_t length);
    static std::string CacheKey(const std::string& kind);
    // The files whose change must drop an entry, one pattern a line.
    static std::string CacheDependencies(const std::string& filePath);

    bool GenerateSurface();
    void DropSurface();
    void DiscardSoftwareData();
    // Drops the software buffers only when a surface draw really happened, so a failed lock keeps the pixels.
    void DiscardSoftwareDataIfDrawn();

    ImageDisplayHost* mDisplay = nullptr;
    bool mSurfaceSupplied = false;
    bool mNoLock = false; // surface detached
    bool mWantDDSurface = false;
    IDXSurface* mSurface = nullptr;
    int mLockCount = 0;
    DDSURFACEDESC mLockedSurfaceDesc;
    bool mSurfaceDrawn = false; // a surface routine locked and drew since the last dispatch

private:
    void Construct();
    void SurfaceBltVolatile(MemoryImage* src, int x, int y, const Rect& srcRect);
    void SurfaceBltRuns(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, bool mirror,
                        bool additive);
    // The nearest stretch of the mapped source rectangle onto the clipped destination rectangle.
    void SurfaceStretch(MemoryImage* src, const Rect& destClipped, const RectD& srcMapped, const Color& color,
                        int drawMode, bool mirror);
    void SurfaceBltRotated(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                           const Color& color, int drawMode, double angle, float centerX, float centerY);
    bool IsOpaque() const { return !mHasTrans && !mHasAlpha; }
    bool Is3D() const;
};

} // namespace Sorvan
