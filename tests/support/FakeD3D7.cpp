#include "tests/support/FakeD3D7.h"

#include "platform/ddraw/DirectDraw.h"

#include <string>

namespace Sorvan::Test {

namespace {

class FakeDevice7 : public Direct3DDevice7 {
public:
    FakeDevice7(FakeD3D7& fake, DDSurface* target) : mFake(fake), mTarget(target) { mTarget->AddRef(); }
    ~FakeDevice7() override { mTarget->Release(); }
    HRESULT BeginScene() override { return Note("BeginScene"); }
    HRESULT EndScene() override {
        Note("EndScene");
        if (mFake.captures.empty()) return DD_OK;
        Capture7 picture = std::move(mFake.captures.front());
        mFake.captures.pop_front();
        DDSurfaceDescription locked;
        if (mTarget->Lock(nullptr, &locked, DDLOCK_WAIT) != DD_OK) return DD_OK;
        const int bytes = locked.format.BytesPerPixel();
        for (int y = 0; y < locked.height && y < 100; ++y)
            for (int x = 0; x < locked.width && x < 100; ++x) {
                uint32_t v = PackARGB(picture[static_cast<size_t>(y * 100 + x)], locked.format);
                uint8_t* p = static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bytes;
                for (int b = 0; b < bytes; ++b)
                    p[b] = static_cast<uint8_t>(v >> (8 * b));
            }
        mTarget->Unlock(nullptr);
        return DD_OK;
    }
    HRESULT Clear(uint32_t, uint32_t color, float) override { return Note("Clear " + Hex(color)); }
    HRESULT SetRenderState(uint32_t state, uint32_t value) override {
        return Note("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
    }
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return Note("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " +
                    std::to_string(value));
    }
    HRESULT SetTexture(uint32_t stage, DDSurface* texture) override {
        if (texture) {
            DDSurfaceDescription d;
            texture->GetSurfaceDesc(&d);
            const bool managed = (d.caps2 & DDSCAPS2_TEXTUREMANAGE) != 0;
            return Note("SetTexture " + std::to_string(stage) + " " + std::to_string(d.format.bitCount) +
                        (managed ? "bit managed" : "bit"));
        }
        return Note("SetTexture " + std::to_string(stage) + " null");
    }
    HRESULT DrawPrimitive(uint32_t, uint32_t fvf, const D3D7Vertex* v, uint32_t count, uint32_t) override {
        return Note("DrawPrimitive " + std::to_string(count) + " fvf " + Hex(fvf) + " at " +
                    std::to_string(v[0].x) + "," + std::to_string(v[0].y) + " colour " + Hex(v[0].diffuse));
    }

private:
    static std::string Hex(uint32_t v) {
        char text[16];
        snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    HRESULT Note(const std::string& entry) {
        mFake.log.Add(entry);
        return DD_OK;
    }
    FakeD3D7& mFake;
    DDSurface* mTarget;
};

class FakeDirect3D7 : public Direct3D7 {
public:
    explicit FakeDirect3D7(FakeD3D7& fake) : mFake(fake) {}
    HRESULT CreateDevice(DDSurface* target, Direct3DDevice7** out) override {
        *out = nullptr;
        mFake.log.Add("CreateDevice " + std::to_string(target->Width()) + "x" +
                      std::to_string(target->Height()));
        if (mFake.createDeviceResult != DD_OK) return mFake.createDeviceResult;
        *out = new FakeDevice7(mFake, target);
        return DD_OK;
    }
    HRESULT EnumTextureFormats(D3D7TextureFormatCallback callback, void* context) override {
        for (const D3D7TextureFormat& f : mFake.formats)
            if (callback(f, context) != D3DENUMRET7_OK) break;
        return DD_OK;
    }

private:
    FakeD3D7& mFake;
};

} // namespace

const D3D7TextureFormat FakeD3D7::kA8R8G8B8{
    DDPF_ALPHAPIXELS | DDPF_RGB, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF};
const D3D7TextureFormat FakeD3D7::kA4R4G4B4{DDPF_ALPHAPIXELS | DDPF_RGB, 16, 0xF000, 0x0F00, 0x00F0, 0x000F};
const D3D7TextureFormat FakeD3D7::kR5G6B5{DDPF_RGB, 16, 0, 0xF800, 0x07E0, 0x001F};

FakeD3D7::FakeD3D7(CallLog& callLog) : log(callLog), formats{kA8R8G8B8, kA4R4G4B4, kR5G6B5} {
    identity.description = "NVIDIA Test Adapter"; // accepted without card lists
    mPrevious = SetDirect3D7Provider(this);
}

FakeD3D7::~FakeD3D7() {
    SetDirect3D7Provider(mPrevious);
}

Capture7 FakeD3D7::Uniform(uint32_t argb) {
    return Capture7(100 * 100, argb);
}

Capture7 FakeD3D7::Stripes() {
    Capture7 c(100 * 100, 0xFF000000);
    for (int y = 0; y < 100; ++y)
        for (int x = 1; x < 100; x += 2)
            c[static_cast<size_t>(y * 100 + x)] = 0xFFFFFFFF;
    return c;
}

Capture7 FakeD3D7::WithPixel(Capture7 picture, int x, int y, uint32_t argb) {
    picture[static_cast<size_t>(y * 100 + x)] = argb;
    return picture;
}

void FakeD3D7::ScriptPassingStages() {
    captures = {Uniform(0xFF7F007F), Uniform(0xFF808080), Uniform(0xFF808080), Uniform(0xFF7F007F),
                Stripes()};
}

HRESULT FakeD3D7::CreateDirect3D7(DirectDraw*, Direct3D7** out) {
    log.Add("QueryInterface IID_IDirect3D7");
    *out = new FakeDirect3D7(*this);
    return DD_OK;
}

HRESULT FakeD3D7::GetDeviceIdentifier(DDDeviceIdentifier* out) {
    *out = identity;
    return DD_OK;
}

} // namespace Sorvan::Test
