#pragma once
// A memory image whose device part records every call as text instead of drawing, for call-level
// tests of Graphics; and a recording 3-D device with the host that offers it.
#include "framework/display/DDInterface.h"
#include "framework/display/RenderEffect.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RenderDevice3D.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Sorvan::Testing {

inline std::string Str(const Rect& r) {
    char b[80];
    std::snprintf(b, sizeof b, "(%d,%d,%d,%d)", r.mX, r.mY, r.mWidth, r.mHeight);
    return b;
}
inline std::string Str(const Color& c) {
    char b[80];
    std::snprintf(b, sizeof b, "[%d,%d,%d,%d]", c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    return b;
}
inline std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

class RecordingImage : public MemoryImage {
public:
    std::vector<std::string> mCalls;
    bool mRecordContext = false;

    RecordingImage(int w, int h) : MemoryImage(nullptr) {
        mWidth = w;
        mHeight = h;
    }
    void Log(std::string s) { mCalls.push_back(std::move(s)); }

    void SetCurrentContext(DeviceContext*) override {
        if (mRecordContext) Log("SetCurrentContext");
    }
    void PushState() override { Log("PushState"); }
    void PopState() override { Log("PopState"); }
    void ClearRect(const Rect& r) override { Log("ClearRect" + Str(r)); }
    void FillRect(const Rect& r, const Color& c, int m) override {
        Log("FillRect" + Str(r) + Str(c) + std::to_string(m));
    }
    void DrawRect(const Rect& r, const Color& c, int m) override {
        Log("DrawRect" + Str(r) + Str(c) + std::to_string(m));
    }
    void FillScanLines(const Span* spans, int count, const Color& c, int m) override {
        std::string s = "FillScanLines";
        // Appended piece by piece: the one-expression form trips a false -Wrestrict in g++ 12 at -O3.
        for (int i = 0; i < count; ++i) {
            s += '(';
            s += std::to_string(spans[i].mY);
            s += ',';
            s += std::to_string(spans[i].mX);
            s += ',';
            s += std::to_string(spans[i].mWidth);
            s += ')';
        }
        Log(s + Str(c) + std::to_string(m));
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Color& c, int m, bool aa) override {
        Log("DrawLine(" + Num(x1) + "," + Num(y1) + "," + Num(x2) + "," + Num(y2) + ")" + Str(c) +
            std::to_string(m) + (aa ? "aa" : ""));
    }
    void Blt(Image*, int x, int y, const Rect& src, const Color& c, int m) override {
        Log("Blt(" + std::to_string(x) + "," + std::to_string(y) + ")" + Str(src) + Str(c) +
            std::to_string(m));
    }
    void BltF(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& c, int m) override {
        Log("BltF(" + Num(x) + "," + Num(y) + ")" + Str(src) + Str(clip) + Str(c) + std::to_string(m));
    }
    void BltRotated(Image*, float x, float y, const Rect* src, const Rect& clip, const Color& c, int m,
                    double a, float cx, float cy) override {
        Log("BltRotated(" + Num(x) + "," + Num(y) + ")" + Str(*src) + Str(clip) + Str(c) + std::to_string(m) +
            "a" + Num(a) + "c(" + Num(cx) + "," + Num(cy) + ")");
    }
    void BltMatrix(Image*, float x, float y, const Matrix3& mat, const Rect& clip, const Color& c, int m,
                   const Rect& src, bool blend) override {
        Log("BltMatrix(" + Num(x) + "," + Num(y) + ")m[" + Num(mat.m[0][0]) + "," + Num(mat.m[0][2]) + "]" +
            Str(clip) + Str(c) + std::to_string(m) + Str(src) + (blend ? "blend" : ""));
    }
    void BltTrianglesTex(Image*, const TriVertex (*)[3], int count, const Color& c, int m, float tx, float ty,
                         bool blend, const Rect* clip) override {
        Log("BltTrianglesTex" + std::to_string(count) + Str(c) + std::to_string(m) + "t(" + Num(tx) + "," +
            Num(ty) + ")" + (blend ? "blend" : "") + (clip ? Str(*clip) : "noclip"));
    }
    void BltMirror(Image*, int x, int y, const Rect& src, const Color& c, int m) override {
        Log("BltMirror(" + std::to_string(x) + "," + std::to_string(y) + ")" + Str(src) + Str(c) +
            std::to_string(m));
    }
    void StretchBlt(Image*, const Rect& d, const Rect& s, const Rect& clip, const Color& c, int m, bool fast,
                    bool mirror) override {
        Log("StretchBlt" + Str(d) + Str(s) + Str(clip) + Str(c) + std::to_string(m) + (fast ? "fast" : "") +
            (mirror ? "mirror" : ""));
    }
};

// An effect of a given number of passes that writes its parameters and passes into a call list (a
// recording device's, so that they interleave with its draws).
class RecordingRenderEffect : public RenderEffect {
public:
    RecordingRenderEffect(std::string name, std::vector<std::string>& calls, int passes = 1)
        : mName(std::move(name)), mCalls(calls), mPasses(passes) {}
    RenderDevice3D* GetDevice() override { return nullptr; }
    EffectDefinition* GetDefinition() override { return nullptr; }
    void SetParameter(const std::string& name, const float* values, int count) override {
        mParams.emplace_back(values, values + count);
        std::string s = mName + " " + name + "(";
        for (int i = 0; i < count; ++i)
            s += (i ? "," : "") + Num(values[i]);
        mCalls.push_back(s + ")");
    }
    void GetSemanticValue(int, float*, int) override {}
    void SelectTechnique(const std::string&, bool) override {}
    std::string GetTechniqueName() override { return mTechnique; }
    int Begin(DeviceContext* out, const DeviceContext* in) override {
        *out = in ? *in : 0;
        mCalls.push_back(mName + " Begin");
        return mPasses;
    }
    void BeginPass(const DeviceContext*, int pass) override {
        mCalls.push_back(mName + " pass " + std::to_string(pass));
    }
    void EndPass(const DeviceContext*, int) override {}
    void End(const DeviceContext*) override { mCalls.push_back(mName + " End"); }
    bool PassHasVertexShader(int) override { return true; }
    bool PassHasPixelShader(int) override { return true; }

    std::string mName;
    std::vector<std::string>& mCalls;
    int mPasses;
    std::string mTechnique = "Default";      // an effect built from a definition without techniques has none
    std::vector<std::vector<float>> mParams; // every parameter's values, in order
};

class RecordingDevice3D : public RenderDevice3D {
public:
    std::vector<std::string> mCalls;
    DeviceContext mNextContext = 7;
    int mFormatFlags = 0;
    // The effects GetEffect hands out, by definition; none by default.
    std::map<const RenderEffectDefinition*, RenderEffect*> mEffects;
    // Blits and fills log their place, colour and mode too.
    bool mDetail = false;

    void Log(std::string s) { mCalls.push_back(std::move(s)); }

    RenderDevice3D* Get3D() override { return this; }
    bool CanFillPoly() override { return true; }
    DeviceContext* CreateContext(DeviceContext* out, Image*, const DeviceContext* src) override {
        *out = mNextContext;
        Log("CreateContext src=" + std::to_string(src ? *src : 0));
        return out;
    }
    void DeleteContext(DeviceContext* c) override { Log("DeleteContext " + std::to_string(*c)); }
    void SetCurrentContext(DeviceContext* c) override { Log("Current " + std::to_string(*c)); }
    void GetCurrentContext(DeviceContext* out) override { *out = mNextContext; }
    void PushState() override { Log("PushState"); }
    void PopState() override { Log("PopState"); }
    void ClearRect(const Rect&) override {}
    void FillRect(const Rect& r, const Color& c, int m) override {
        Log("FillRect" + Str(r) + (mDetail ? Str(c) + std::to_string(m) : std::string()));
    }
    void FillScanLinesWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int,
                                   int) override {}
    void FillPoly(const Point*, int n, const Rect*, const Color&, int, int tx, int ty) override {
        Log("FillPoly" + std::to_string(n) + " t(" + std::to_string(tx) + "," + std::to_string(ty) + ")");
    }
    void DrawLine(double, double, double, double, const Color&, int, bool) override {}
    void Blt(Image*, int x, int y, const Rect& src, const Color& c, int m) override {
        if (!mDetail) return Log("Blt");
        Log("Blt(" + std::to_string(x) + "," + std::to_string(y) + ")" + Str(src) + Str(c) +
            std::to_string(m));
    }
    void BltF(Image*, float x, float y, const Rect& src, const Rect&, const Color& c, int m) override {
        if (mDetail) Log("BltF(" + Num(x) + "," + Num(y) + ")" + Str(src) + Str(c) + std::to_string(m));
    }
    void BltRotated(Image*, float, float, const Rect*, const Rect&, const Color&, int, double, float,
                    float) override {
        Log("BltRotated");
    }
    void BltMatrix(Image*, float x, float y, const Matrix3& mat, const Rect&, const Color& c, int m,
                   const Rect& src, bool) override {
        if (!mDetail) return Log("BltMatrix");
        Log("BltMatrix(" + Num(x) + "," + Num(y) + ")m[" + Num(mat.m[0][0]) + "," + Num(mat.m[0][2]) + "," +
            Num(mat.m[1][2]) + "]" + Str(src) + Str(c) + std::to_string(m));
    }
    void BltTrianglesTex(Image*, const TriVertex (*)[3], int count, const Color& c, int m, float, float, bool,
                         const Rect*) override {
        Log("BltTrianglesTex" + std::to_string(count) + Str(c) + std::to_string(m));
    }
    void BltMirror(Image*, int, int, const Rect&, const Color&, int) override {}
    void StretchBlt(Image*, const Rect& d, const Rect& s, const Rect&, const Color& c, int m, bool,
                    bool) override {
        Log("StretchBlt" + (mDetail ? Str(d) + Str(s) + Str(c) + std::to_string(m) : std::string()));
    }

    bool PrepareImage(MemoryImage*) override {
        Log("PrepareImage");
        return false;
    }
    bool ReadBackImage(MemoryImage*) override { return false; }
    int GetImageTextureMemory(MemoryImage*) override { return 0; }
    int GetImageTextureFormat(MemoryImage*) override { return 0; }
    int GetTextureFormatFlags() override { return mFormatFlags; }
    void DrawPrimitive(uint32_t fmt, int type, const void* vertices, int count, const Color& c, int mode,
                       float tx, float ty, bool blend) override {
        std::string s = "DrawPrimitive fmt=" + std::to_string(fmt) + " type=" + std::to_string(type) +
                        " n=" + std::to_string(count) + Str(c) + std::to_string(mode) + " t(" + Num(tx) +
                        "," + Num(ty) + ")" + (blend ? "blend" : "");
        // A strip of TriVertex: each vertex's place and texture coordinates.
        if (mDetail && fmt == 0x1C4 && type == PRIMITIVE_TRIANGLESTRIP)
            for (int i = 0; i < count + 2; ++i) {
                const TriVertex& v = static_cast<const TriVertex*>(vertices)[i];
                s += " (" + Num(v.x) + "," + Num(v.y) + " " + Num(v.u) + "," + Num(v.v) + ")";
            }
        Log(s);
    }
    void SetBltDepth(float d) override { Log("SetBltDepth " + Num(d)); }
    void PushTransform(const Matrix3& m, bool combine) override {
        Log(std::string("PushTransform ") + (combine ? "1" : "0") +
            (mDetail ? " m[" + Num(m.m[0][0]) + "," + Num(m.m[1][1]) + "," + Num(m.m[0][2]) + "," +
                           Num(m.m[1][2]) + "]"
                     : std::string()));
    }
    void PopTransform() override { Log("PopTransform"); }
    void PopTransformTo(Matrix3*) override { Log("PopTransformTo"); }
    void ClearColor(const Color& c) override { Log("ClearColor" + Str(c)); }
    void ClearZ() override { Log("ClearZ"); }
    void SetDepthTest(int cmp, bool write) override {
        Log("SetDepthTest " + std::to_string(cmp) + " " + std::to_string(write));
    }
    void SetAlphaTest(int cmp, int ref) override {
        Log("SetAlphaTest " + std::to_string(cmp) + " " + std::to_string(ref));
    }
    void SetBlendOverride(int s, int d) override {
        Log("SetBlendOverride " + std::to_string(s) + " " + std::to_string(d));
    }
    void SetCulling(bool a, bool b) override {
        Log("SetCulling " + std::to_string(a) + " " + std::to_string(b));
    }
    void SetWorldTransform(const Matrix4* m) override {
        Log(std::string("SetWorldTransform ") + (m ? "m" : "null"));
    }
    void SetViewTransform(const Matrix4* m) override {
        Log(std::string("SetViewTransform ") + (m ? "m" : "null"));
    }
    void SetProjectionTransform(const Matrix4* m) override {
        Log(std::string("SetProjectionTransform ") + (m ? "m" : "null"));
    }
    void SetTexture(int stage, Image* img) override {
        Log("SetTexture " + std::to_string(stage) + (img ? " img" : " null"));
    }
    void SetTextureWrap(int stage, bool wrap) override {
        Log("SetTextureWrap " + std::to_string(stage) + " " + std::to_string(wrap));
    }
    void SetTextureLinearFilter(int stage, bool on) override {
        Log("SetTextureLinearFilter " + std::to_string(stage) + " " + std::to_string(on));
    }
    RenderEffect* GetEffect(RenderEffectDefinition* definition) override {
        Log("GetEffect " + (definition ? definition->mName : std::string("null")));
        auto it = mEffects.find(definition);
        return definition && it != mEffects.end() ? it->second : nullptr;
    }
    void DrawObject(D3DObject*, const Matrix4*, const Color& c, bool d) override {
        Log("DrawObject" + Str(c) + std::to_string(d));
    }
};

// A host without a display of its own; optionally offering a 3-D device. Installs itself as the running
// application's host for its lifetime.
class FakeGraphicsHost : public GraphicsHost {
public:
    std::vector<MemoryImage*> mImages;
    RenderDevice3D* m3D = nullptr;
    NativeDisplay* mDisplay = nullptr;
    bool mIs3D = false;
    GraphicsHost* mPrevious;

    FakeGraphicsHost() : mPrevious(GetGraphicsHost()) { SetGraphicsHost(this); }
    ~FakeGraphicsHost() override { SetGraphicsHost(mPrevious); }

    void AddMemoryImage(MemoryImage* i) override { mImages.push_back(i); }
    void RemoveMemoryImage(MemoryImage* i) override { std::erase(mImages, i); }
    void RemoveImageData(MemoryImage*) override {}
    bool Is3DAccelerated() override { return mIs3D; }
    NativeDisplay* GetNativeDisplay() override { return mDisplay; }
    RenderDevice3D* Get3DDevice() override { return m3D; }
};

} // namespace Sorvan::Testing
