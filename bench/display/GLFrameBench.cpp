// The typical frame on the OpenGL backend of the 3-D device (Mesa's llvmpipe on EGL surfaceless), three
// ways turn about in one loop, each waiting for GL to finish the frame, so the time is the frame's and not
// its queueing:
// - device_2d, the headline: the program's real path, the framework's 2-D drawing on the device (its batch,
//   state cache and tile textures) started as the display starts it;
// - bare_gl_calls: the least the device itself can be asked for the same pixels, one textured call per
//   image run (background, the gems, the additive sparks, the colourised glyphs) straight on the backend;
// - software: the software path drawing the frame into an opaque memory image (the anchor of both ratios).
#include "bench/Interleave.h"
#include "bench/display/TypicalFrame.h"
#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "tests/support/D3DDeviceFixture.h"

#include <epoxy/gl.h>

#include <cstring>

namespace {

using namespace BenchFrame;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Two triangles of a w x h image at (x, y), as the device's 2-D drawing batches them.
void AddQuad(std::vector<Vertex>& out, int x, int y, int w, int h, uint32_t colour) {
    const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + w, y1 = y0 + h;
    const Vertex a{x0, y0, 0, 1, colour, 0, 0}, b{x1, y0, 0, 1, colour, 1, 0}, c{x0, y1, 0, 1, colour, 0, 1},
        d{x1, y1, 0, 1, colour, 1, 1};
    out.insert(out.end(), {a, b, c, c, b, d});
}

D3DTexture* Upload(D3DDevice9* device, int w, int h, const std::vector<uint32_t>& pixels) {
    D3DTexture* t = nullptr;
    if (device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr) != S_OK)
        return nullptr;
    D3DLockedRect locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                    &pixels[static_cast<size_t>(y) * w], w * 4);
    t->UnlockRect(0);
    return t;
}

struct DeviceFrame {
    D3DSystem9* system = nullptr;
    D3DDevice9* device = nullptr;
    D3DTexture *background = nullptr, *gem = nullptr, *spark = nullptr, *glyph = nullptr;
    std::vector<Vertex> vertices;

    bool Start(const Scene& s) {
        auto* module = Platform::FindBuiltInLibrary(kD3D9ModuleName);
        auto create =
            module ? reinterpret_cast<Direct3DCreate9Function>(module->FindSymbol(kD3D9CreateName)) : nullptr;
        system = create ? create(D3D_SDK_VERSION_9) : nullptr;
        if (!system) return false;
        D3DPresentParameters p;
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_COPY;
        p.Windowed = true;
        if (system->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 &device) != S_OK)
            return false;
        background = Upload(device, kWidth, kHeight, s.background);
        gem = Upload(device, 64, 64, s.gem);
        spark = Upload(device, 16, 16, s.spark);
        glyph = Upload(device, kGlyphWidth, kGlyphHeight, s.glyph);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetFVF(kFvf);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        return background && gem && spark && glyph;
    }
    ~DeviceFrame() {
        for (D3DTexture* t : {background, gem, spark, glyph})
            if (t) t->Release();
        if (device) device->Release();
        if (system) system->Release();
    }

    void Run(D3DTexture* texture) {
        device->SetTexture(0, texture);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<uint32_t>(vertices.size() / 3),
                                vertices.data(), sizeof(Vertex));
        vertices.clear();
    }

    void Draw() {
        device->BeginScene();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        AddQuad(vertices, 0, 0, kWidth, kHeight, 0xFFFFFFFF);
        Run(background);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        Scene::Gems([&](int x, int y) { AddQuad(vertices, x, y, 64, 64, 0xFFFFFFFF); });
        Run(gem);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        Scene::Sparks([&](int x, int y) { AddQuad(vertices, x, y, 16, 16, 0xFFFFFFFF); });
        Run(spark);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const uint32_t* c = Scene::kGlyphColor;
        const uint32_t colour = c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
        Scene::Glyphs([&](int x, int y) { AddQuad(vertices, x, y, kGlyphWidth, kGlyphHeight, colour); });
        Run(glyph);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    }
};

void BM_GLFrame(benchmark::State& state) {
    std::string why;
    if (!Platform::CreateSurfacelessContext(&why)) {
        state.SkipWithError(("no EGL device: " + why).c_str());
        return;
    }
    Platform::RegisterSurfacelessGLBackend();
    ResetD3DProcessValues();
    {
        Scene scene;
        Sorvan::Test::ScriptedHost host;
        DDInterface display(&host);
        display.mWidth = kWidth;
        display.mHeight = kHeight;
        D3D9Interface device;
        int code = -1;
        OurFrame frame(scene), software(scene);
        DeviceFrame bare;
        if (!device.Init(&display, &code, false, nullptr)) {
            state.SkipWithError(("the device did not start: " + LastD3DError).c_str());
        } else if (!bare.Start(scene)) {
            state.SkipWithError("the bare OpenGL device did not start");
        } else {
            auto memoryScreen = ImageOf(kWidth, kHeight, BenchSprites::Opaque(kWidth, kHeight, 2654435761u));
            memoryScreen->SetTransparencyFlags(false, false);
            auto deviceFrame = [&] {
                device.EnsureInScene();
                frame.DrawOn(&device);
                device.Flush(D3DInterface::FLUSH_END_SCENE);
                device.Present(nullptr, nullptr);
                glFinish();
            };
            // Textures upload and programs compile on the first frame.
            deviceFrame();
            bare.Draw();
            BenchInterleave::Interleave(state, {{"device_2d", deviceFrame},
                                                {"bare_gl_calls", [&] { bare.Draw(); }},
                                                {"software", [&] { software.Draw(memoryScreen.get()); }}});
            for (MemoryImage* image :
                 {frame.background.get(), frame.gem.get(), frame.spark.get(), frame.glyph.get()})
                device.RemoveImageTextures(image);
        }
    }
    ResetD3DProcessValues();
    Platform::UnregisterGLBackend();
}

INTERLEAVED_BENCHMARK(BM_GLFrame);

} // namespace
