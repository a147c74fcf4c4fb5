// The typical frame drawn through the 3-D device's 2-D drawing (its batch, state cache and tile textures)
// on the recording fake device with its log off, so only the device layer's own CPU time is left, beside
// the software path drawing it into a memory image, interleaved; its share of a 10 ms update is printed
// beside it. The same frame on the OpenGL backend is GLFrameBench.cpp's.
#include "bench/Interleave.h"
#include "bench/display/TypicalFrame.h"
#include "tests/support/D3DDeviceFixture.h"

namespace {

using namespace BenchFrame;

void BM_DeviceFrameFake(benchmark::State& state) {
    ResetD3DProcessValues();
    {
        Sorvan::Test::CallLog log;
        Sorvan::Test::FakeD3D fake(log);
        fake.logging = false;
        fake.InstallModules(true, false);
        Sorvan::Test::ScriptedHost host;
        DDInterface display(&host);
        display.mWidth = kWidth;
        display.mHeight = kHeight;
        D3D9Interface device;
        int code = -1;
        Scene scene;
        OurFrame frame(scene), software(scene);
        if (!device.Init(&display, &code, false, nullptr)) {
            state.SkipWithError(("the device did not start: " + LastD3DError).c_str());
        } else {
            auto memoryScreen = ImageOf(kWidth, kHeight, BenchSprites::Opaque(kWidth, kHeight, 2654435761u));
            memoryScreen->SetTransparencyFlags(false, false);
            auto deviceFrame = [&] {
                device.EnsureInScene();
                frame.DrawOn(&device);
                device.Flush(D3DInterface::FLUSH_END_SCENE);
                device.Present(nullptr, nullptr);
            };
            deviceFrame(); // textures upload and programs compile on the first frame
            BenchInterleave::Interleave(
                state, {{"device", deviceFrame}, {"software", [&] { software.Draw(memoryScreen.get()); }}});
            state.counters["device_share_of_10ms"] = state.counters["device_us"].value / 10000.0;
            for (MemoryImage* image :
                 {frame.background.get(), frame.gem.get(), frame.spark.get(), frame.glyph.get()})
                device.RemoveImageTextures(image);
        }
    }
    ResetD3DProcessValues();
}

INTERLEAVED_BENCHMARK(BM_DeviceFrameFake);

} // namespace
