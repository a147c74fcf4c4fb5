// The 3-D capability test's cost at start-up on the OpenGL backend (Mesa on EGL surfaceless) beside the
// 3-D device's own test-only Init, interleaved. Each call runs in a freshly forked copy of a process that
// has not loaded GL, as at a program's start, so both sides pay for loading the driver: the test (set-up,
// the four blend stages, the clipping stage and the device stage, which itself runs the test-only Init)
// and the anchor (the Direct3D 9 device's test-only Init alone). A third side is the test as the program
// runs it, apart in a forked copy that reports through a pipe.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/os/ForkedCall.h"

#include <memory>

namespace {

using namespace Sorvan;

// Runs `work` in a forked copy and fails the benchmark when the copy does not answer "ok".
void Cold(benchmark::State& state, const std::function<bool()>& work) {
    std::string answer;
    const auto result = Platform::RunForked([&] { return std::string(work() ? "ok" : "failed"); },
                                            std::chrono::seconds(60), &answer);
    if (result != Platform::ForkedCallResult::Ok || answer != "ok") state.SkipWithError("a cold run failed");
}

void BM_CapabilityTestAtStart(benchmark::State& state) {
    BenchDisplay::NoBackend none(32);
    DisplayBackend* previous = GetDisplayBackend();
    SetDisplayBackend(&none);
    // Registered without a context being made: the parent stays free of GL, as the program is.
    Platform::RegisterSurfacelessGLBackend();
    DDInterface display(nullptr);
    display.mWidth = 800;
    display.mHeight = 600;
    auto runTest = [&] {
        D3DTester tester;
        tester.SetVideoMemoryRequirements(14, 6);
        tester.RunTest(nullptr, nullptr, &display);
        // No application: the device stage's script is absent and the devices answer for themselves.
        return tester.mFailureReason.empty();
    };
    BenchInterleave::Interleave(state, {{"test_here", [&] { Cold(state, runTest); }},
                                        {"test_apart",
                                         [&] {
                                             Cold(state, [&] {
                                                 SetSeparateProbeHost(Platform::SurfacelessGLProbe());
                                                 return runTest();
                                             });
                                         }},
                                        {"device_init_test_only", [&] {
                                             Cold(state, [&] {
                                                 bool recommended = true;
                                                 std::unique_ptr<D3DInterface> device(CreateD3D9Interface());
                                                 return device &&
                                                        device->Init(&display, nullptr, true, &recommended);
                                             });
                                         }}});
    Platform::UnregisterGLBackend();
    SetDisplayBackend(previous);
}
INTERLEAVED_BENCHMARK(BM_CapabilityTestAtStart)->Iterations(3);

} // namespace
