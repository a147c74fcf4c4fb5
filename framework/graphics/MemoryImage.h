#pragma once
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/RenderDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sorvan {

class NativeDisplay;

// Triangles covering the visible pixels of each cel, in texture coordinates of the whole image,
// so a sparse sprite can be drawn on the 3-D device with less fill.
struct TriRep {
    struct Vert {
        float x, y;
    };
    struct Tri {
        Vert p[3];
    };
    struct Piece {
        Rect mCelRect;
        std::vector<Tri> mTriangles; // empty: the cel is drawn whole
    };
    int mGridWidth = 16;
    int mGridHeight = 16;
    int mCols = 0;
    int mRows = 0;
    std::vector<Piece> mPieces; // one per cel, row-major
};
using TriRepList = std::vector<TriRep>;

// The software image: 32-bit 0xAARRGGBB pixels (not premultiplied) or a 256-entry colour table with
// index bytes, plus data derived from the pixels, rebuilt lazily after every change. It is also the
// render device that draws into its own pixels.
class MemoryImage : public Image, public RenderDevice {
public:
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;

    enum : uint32_t {
        FLAG_MINSUBDIVIDE = 0x01,
        FLAG_A4R4G4B4 = 0x04,
        FLAG_A8R8G8B8 = 0x08,
        FLAG_RENDERTARGET = 0x10,
        FLAG_CUBEMAP = 0x20,
        FLAG_VOLUMEMAP = 0x40,
        FLAG_NOTRIREP = 0x80,
    };

    uint32_t* mBits = nullptr;
    int mBitsChangedCount = 0;
    uint32_t* mColorTable = nullptr;
    uint8_t* mColorIndices = nullptr;
    bool mForcedMode = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mIsVolatile = false;
    bool mPurgeBits = false;
    bool mWantPal = false;
    bool mDither16 = false;
    uint32_t* mNativeAlphaData = nullptr;
    uint8_t* mRLAlphaData = nullptr;
    uint8_t* mRLAdditiveData = nullptr;
    bool mBitsChanged = false;
    bool mKnownAllOpaque = false;
    bool mSkipTriRepRebuild = false;
    GraphicsHost* mApp = nullptr;
    TriRepList mNormalTriRep;
    TriRepList mAdditiveTriRep;

    MemoryImage();
    explicit MemoryImage(GraphicsHost* app);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    MemoryImage* AsMemoryImage() override { return this; }

    virtual const uint32_t* GetNativeAlphaData(NativeDisplay* display);
    // The native alpha data, with the run-length alpha table (or with `additive` the run-length additive
    // table) made as well, in one pass where it can be.
    const uint32_t* GetNativeAlphaDataAndRuns(NativeDisplay* display, bool additive);
    // The native alpha data pixel by pixel: for a palettised image, whose native alpha data is one entry
    // per colour, the entries spread over its pixels once, so that blits read rows straight instead of
    // looking up every pixel; for any other image the native alpha data itself.
    const uint32_t* GetNativePixelData(NativeDisplay* display);
    bool HasNativePixelData() const { return mNativePixels.values != nullptr; }
    virtual const uint8_t* GetRLAlphaData();
    virtual const uint8_t* GetRLAdditiveData(NativeDisplay* display);
    virtual void PurgeBits();
    virtual void DeleteSWBuffers();
    virtual void Delete3DBuffers();
    virtual void DeleteExtraBuffers();
    virtual void ReInit();
    virtual void BitsChanged();
    // BitsChanged for pixels the caller has just made opaque, every one: the next commit knows what its
    // scan of them would find.
    void BitsChangedAllOpaque();
    virtual void CommitBits();
    // While set, committing the pixels builds no triangle representations:
    // for images redrawn every frame and drawn whole, such as a rendered web page.
    void SetSkipTriRepRebuild(bool skip) { mSkipTriRepRebuild = skip; }
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* pixels, int width, int height, bool commit = true);
    // SetBits without the copy: takes over `bits` (new[] of width x height + 1 words, as a decoded image
    // hands them over).
    void AdoptBits(uint32_t* bits, int width, int height, bool commit = true);
    virtual void Create(int width, int height);
    virtual uint32_t* GetBits();
    virtual void SetTransparencyFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool Palletize();
    virtual bool BuildTriRep(TriRepList& list, bool additive, bool force);
    virtual bool BuildTriReps(bool force);
    const TriRepList& NormalTriReps() const { return mNormalTriRep; }
    const TriRepList& AdditiveTriReps() const { return mAdditiveTriRep; }

    // The 16 x 16 occupancy grid of one cel; false when the cel is nearly full (drawn whole).
    static bool MakeTriRepGrid(const uint32_t* bits, int stride, const Rect& cel, bool additive,
                               uint8_t* grid);
    // The representation of the cels of `cols` x `rows` into list (emptied first); false without pixels.
    bool FillTriRep(TriRepList& list, bool additive, int cols, int rows);
    // Triangles (in 0..1 cel coordinates) covering the set cells of a grid.
    static void TriangulateTriRepGrid(const uint8_t* grid, std::vector<TriRep::Tri>& out);
    static const TriRep* PickTriRep(const TriRepList& list, float value);
    static void FindCelTriRep(const Image* image, const TriRep& rep, std::vector<TriRep::Tri>& out,
                              const Rect& rect);

    // Number of pixels, checked against overflow; negative sizes count as empty.
    size_t PixelCount() const;

    // RenderDevice
    RenderDevice3D* Get3D() override { return nullptr; }
    bool CanFillPoly() override { return false; }
    DeviceContext* CreateContext(DeviceContext* out, Image*, const DeviceContext*) override {
        *out = 1;
        return out;
    }
    void DeleteContext(DeviceContext*) override {}
    void SetCurrentContext(DeviceContext*) override {}
    void GetCurrentContext(DeviceContext* out) override { *out = 1; }
    void PushState() override {}
    void PopState() override {}
    void ClearRect(const Rect& rect) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverageLeft, int coverageTop,
                                   int coveragePitch, int unused) override;
    void FillPoly(const Point*, int, const Rect*, const Color&, int, int, int) override {}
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

    // Source-rectangle mappings of a stretched draw; false when nothing of the source is left.
    static bool StretchBltClipPoints(Rect& destClipped, RectD& srcMapped, const Rect& dest, const Rect& src,
                                     const Rect& clip);
    static bool StretchBltMirrorClipPoints(Rect& destClipped, RectD& srcMapped, const Rect& dest,
                                           const Rect& src, const Rect& clip);

    // The filtered resampler shared with the display image: draws the rectangle src of source (in source
    // pixels, not necessarily whole ones) stretched over the whole of this image.
    void SlowStretchBlt(MemoryImage* source, const RectD& src);

    // Values blits onto memory images make once from a source's pixels (with a colour table, one per
    // entry) instead of at every pixel of every blit, made on first use from the pixels as they are then
    // and dropped whenever they change or are let go:
    // - what an additive blit adds: the channels weighed by alpha, alpha 0;
    const uint32_t* GetAdditiveValues();
    // - what a white blit blends over an opaque destination: four 16-bit lanes, from the lowest blue,
    //   green and red weighed by alpha (blue already divided by 256 and put back in its place), and
    //   256 - alpha, so that each channel comes out as (destination x lane 3 + lane) >> 8.
    const uint64_t* GetBlendValues();

protected:
    void DropDerivedValues();

    // The image's own bounds; every drawing routine clips to it.
    Rect Bounds() const { return Rect(0, 0, mWidth, mHeight); }
    // The destination format code the triangle rasteriser expects for this image.
    int RasterFormat() const;

private:
    template <class T> struct DerivedValues {
        T* values = nullptr;
        const uint32_t* source = nullptr; // the pixels or colour table they were made from
        int version = 0;                  // and its change count then
    };
    DerivedValues<uint32_t> mAdditiveValues;
    DerivedValues<uint64_t> mBlendValues;
    // GetNativePixelData's values, with the colour entries and indices they were spread from.
    struct SpreadPalette {
        uint32_t* values = nullptr;
        const uint32_t* entries = nullptr;
        const uint8_t* indices = nullptr;
    };
    SpreadPalette mNativePixels;
    template <class T, class Make> const T* GetDerived(DerivedValues<T>& derived, Make make);

    void FreeAll();
    uint32_t* AllocBits();
    void DrawLinePlain(double x1, double y1, double x2, double y2, const Color& color, bool additive);
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
};

} // namespace Sorvan
