#pragma once
// A 3-D device that draws nothing and records, in order, every action the display asks of it; and an
// installer that makes the display's device makers hand out such devices.
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "tests/support/CallLog.h"

#include <cstdio>
#include <string>

namespace Sorvan::Test {

// A device surface known by name in the call log.
class NamedD3DSurface : public D3DResource {
public:
    NamedD3DSurface(std::string name, int width, int height, D3DResourceType type = D3DRTYPE_SURFACE)
        : D3DResource(type, width, height), mName(std::move(name)) {}
    std::string mName;
};

inline std::string SurfaceName(const D3DResource* r) {
    return r ? static_cast<const NamedD3DSurface*>(r)->mName : std::string("null");
}
inline std::string LTRB(const WinRect* r) {
    if (!r) return "null";
    char b[64];
    std::snprintf(b, sizeof b, "(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
    return b;
}
inline std::string XYWH(const Rect& r) {
    char b[64];
    std::snprintf(b, sizeof b, "(%d,%d,%d,%d)", r.mX, r.mY, r.mWidth, r.mHeight);
    return b;
}

// What a test chooses about one device kind. The device reads it at each call, so a test may change
// it between calls.
struct D3DChoices {
    bool initOk = true;
    int initCode = 0;                        // written to Init's result when Init fails
    int displayWidth = 0, displayHeight = 0; // 0: the display's own size
    int refreshRate = 75;
    bool inScene = true;
    bool supportsRenderTargets = true;
    bool createTargetsOk = true;
    bool loadOk = true;
    bool presentOk = true;
};

class RecordingD3DInterface : public D3DInterface {
public:
    RecordingD3DInterface(int version, CallLog& log, D3DChoices& choices)
        : mVersion(version), mLog(log), mChoices(choices) {}
    ~RecordingD3DInterface() override {
        if (mDrawSurface) mDrawSurface->Release();
        if (mDefaultRenderTarget) mDefaultRenderTarget->Release();
        Log("~" + Name());
    }

    std::string Name() const { return "D3D" + std::to_string(mVersion); }
    void Log(const std::string& s) { mLog.Add(s); }

    // Sets on the display what a device's start-up sets: version and presenting flags, refresh rate,
    // a render-target screen image at the draw size, and the draw surface.
    bool Init(DDInterface* display, int* result, bool testOnly, bool*) override {
        Log("Init " + Name() + (testOnly ? " test" : ""));
        LastD3DError.clear();
        if (!mChoices.initOk) {
            if (result) *result = mChoices.initCode;
            return false;
        }
        if (testOnly) return true;
        mDisplay = display;
        (mVersion == 9 ? display->mIsD3D9 : display->mIsD3D8) = true;
        display->mDevicePresents = true;
        display->mRefreshRate = mChoices.refreshRate;
        auto* screen = new DDImage(display);
        screen->mFlags |= MemoryImage::FLAG_RENDERTARGET;
        screen->Create(display->mWidth, display->mHeight);
        screen->SetTransparencyFlags(false, false);
        display->mScreenImage = screen;
        if (!mDefaultRenderTarget)
            mDefaultRenderTarget = new NamedD3DSurface("back", display->mWidth, display->mHeight);
        if (!mDrawSurface) mDrawSurface = new NamedD3DSurface("screen", display->mWidth, display->mHeight);
        mDrawSurface->AddRef();
        display->mDeviceDrawSurface = mDrawSurface;
        return true;
    }
    void Cleanup() override {
        Log("Cleanup");
        D3DInterface::Cleanup();
    }
    bool Flush(uint32_t flags) override {
        Log("Flush " + std::to_string(flags));
        return true;
    }
    bool Present(const WinRect* source, const WinRect* destination) override {
        Log("Present " + LTRB(source) + " " + LTRB(destination));
        return mChoices.presentOk;
    }
    void GetDisplaySize(int* width, int* height) override {
        *width = mChoices.displayWidth ? mChoices.displayWidth : (mDisplay ? mDisplay->mDisplayWidth : 0);
        *height = mChoices.displayHeight ? mChoices.displayHeight : (mDisplay ? mDisplay->mDisplayHeight : 0);
    }
    bool IsInScene() override { return mChoices.inScene; }
    D3DResource* CreateRenderTargetImage(int width, int height, bool renderTarget, bool asTexture) override {
        Log("CreateRenderTargetImage " + std::to_string(width) + "x" + std::to_string(height) +
            (renderTarget ? " rt" : "") + (asTexture ? " tex" : ""));
        if (!mChoices.createTargetsOk) return nullptr;
        return new NamedD3DSurface("rt" + std::to_string(++mTargets), width, height);
    }
    bool SupportsRenderTargets(bool) override { return mChoices.supportsRenderTargets; }
    void StretchRect(D3DResource* source, const Rect& destRect, const Rect& sourceRect) override {
        Log("StretchRect " + SurfaceName(source) + " " + XYWH(sourceRect) + " -> " + XYWH(destRect));
    }
    bool SetRenderTarget(D3DResource* surface) override {
        Log("SetRenderTarget " + SurfaceName(surface));
        return true;
    }
    void ClearColor(const Color& c) override {
        Log("ClearColor " + std::to_string(c.mRed) + "," + std::to_string(c.mGreen) + "," +
            std::to_string(c.mBlue) + "," + std::to_string(c.mAlpha));
    }
    void RemoveImageTextures(MemoryImage*) override { Log("RemoveImageTextures"); }
    bool LoadObject(D3DObject* object) override {
        Log("LoadObject " + object->mName);
        object->mLoadFailed = !mChoices.loadOk;
        if (!mChoices.loadOk) return false;
        delete object->mFrame;
        object->mFrame = new D3DObjectFrame();
        return true;
    }

    // The drawing the display itself asks for: the cursor.
    void BltF(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& c,
              int mode) override {
        char b[160];
        std::snprintf(b, sizeof b, "BltF %g,%g %s clip%s color %d,%d,%d,%d mode %d", x, y, XYWH(src).c_str(),
                      XYWH(clip).c_str(), c.mRed, c.mGreen, c.mBlue, c.mAlpha, mode);
        Log(b);
    }

    // Everything else draws nothing.
    RenderDevice3D* Get3D() override { return this; }
    bool CanFillPoly() override { return true; }
    DeviceContext* CreateContext(DeviceContext* out, Image*, const DeviceContext*) override {
        *out = 1;
        return out;
    }
    void DeleteContext(DeviceContext*) override {}
    void SetCurrentContext(DeviceContext*) override {}
    void GetCurrentContext(DeviceContext* out) override { *out = 1; }
    void PushState() override {}
    void PopState() override {}
    void ClearRect(const Rect&) override {}
    void FillRect(const Rect&, const Color&, int) override {}
    void FillScanLinesWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int,
                                   int) override {}
    void FillPoly(const Point*, int, const Rect*, const Color&, int, int, int) override {}
    void DrawLine(double, double, double, double, const Color&, int, bool) override {}
    void Blt(Image*, int, int, const Rect&, const Color&, int) override {}
    void BltRotated(Image*, float, float, const Rect*, const Rect&, const Color&, int, double, float,
                    float) override {}
    void BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&,
                   bool) override {}
    void BltTrianglesTex(Image*, const TriVertex (*)[3], int, const Color&, int, float, float, bool,
                         const Rect*) override {}
    void BltMirror(Image*, int, int, const Rect&, const Color&, int) override {}
    void StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool, bool) override {}
    bool PrepareImage(MemoryImage*) override { return false; }
    bool ReadBackImage(MemoryImage*) override { return false; }
    int GetTextureFormatFlags() override { return 0; }
    void DrawPrimitive(uint32_t, int, const void*, int, const Color&, int, float, float, bool) override {}
    void SetBltDepth(float) override {}
    void PushTransform(const Matrix3&, bool) override {}
    void PopTransform() override {}
    void PopTransformTo(Matrix3*) override {}
    void ClearZ() override {}
    void SetDepthTest(int, bool) override {}
    void SetAlphaTest(int, int) override {}
    void SetBlendOverride(int, int) override {}
    void SetCulling(bool, bool) override {}
    void SetWorldTransform(const Matrix4*) override {}
    void SetViewTransform(const Matrix4*) override {}
    void SetProjectionTransform(const Matrix4*) override {}
    void SetTexture(int, Image*) override {}
    void SetTextureWrap(int, bool) override {}
    void SetTextureLinearFilter(int, bool) override {}
    RenderEffect* GetEffect(RenderEffectDefinition*) override { return nullptr; }
    void DrawObject(D3DObject*, const Matrix4*, const Color&, bool) override {}

    int mVersion;
    CallLog& mLog;
    D3DChoices& mChoices;
    DDInterface* mDisplay = nullptr;
    NamedD3DSurface* mDrawSurface = nullptr;
    int mTargets = 0;
};

// Makes the display's device makers hand out recording devices for the life of a test; the devices log
// into `log`.
class InstallRecordingD3D : public D3DInterfaceFactory {
public:
    explicit InstallRecordingD3D(CallLog& log) : mLog(log) {
        LastD3DError.clear();
        SetD3DInterfaceFactory(this);
    }
    D3DInterface* MakeD3D9Interface() override { return Make(9, d3d9); }
    D3DInterface* MakeD3D8Interface() override { return Make(8, d3d8); }
    ~InstallRecordingD3D() override {
        SetD3DInterfaceFactory(nullptr);
        LastD3DError.clear();
    }
    InstallRecordingD3D(const InstallRecordingD3D&) = delete;
    InstallRecordingD3D& operator=(const InstallRecordingD3D&) = delete;

    D3DChoices d3d9, d3d8;
    bool offer9 = true, offer8 = true; // false: that maker answers null, as with no such device

private:
    D3DInterface* Make(int version, D3DChoices& choices) {
        if (!(version == 9 ? offer9 : offer8)) return nullptr;
        mLog.Add("Create D3D" + std::to_string(version));
        return new RecordingD3DInterface(version, mLog, choices);
    }
    CallLog& mLog;
};

} // namespace Sorvan::Test
