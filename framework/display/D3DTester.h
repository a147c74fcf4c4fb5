#pragma once
#include "platform/os/ForkedCall.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class DDInterface;
class DDSurface;
class DirectDraw;
class Direct3D7;
class Direct3DDevice7;
class Window;

// 32-bit ARGB pixels: a test picture to upload, or what was read back from the render surface.
class D3DTestImage {
public:
    D3DTestImage() = default;
    D3DTestImage(const D3DTestImage&) = delete;
    D3DTestImage& operator=(const D3DTestImage&) = delete;
    virtual ~D3DTestImage();
    // Frees the pixels and, when both sizes are positive, allocates new ones (left empty when the count is
    // too large).
    void Resize(int width, int height);
    uint32_t& At(int x, int y) { return mBits[y * mWidth + x]; }
    uint32_t At(int x, int y) const { return mBits[y * mWidth + x]; }

    uint32_t* mBits = nullptr;
    int mWidth = 0, mHeight = 0;
};

// The machine's 3-D capability test: a small Direct3D 7 device draws blended and clipped squares whose
// pixels are read back and compared, the video memory, card lists and driver age are checked, and the
// 3-D devices are asked whether they would start. The outcome is a failure reason (no 3-D) and a warning
// (3-D works but is not recommended), stored under "Test3D" and carried through demos.
class D3DTester {
public:
    class TestException : public std::exception {
    public:
        explicit TestException(std::string message) : mMessage(std::move(message)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }

    private:
        std::string mMessage;
    };

    D3DTester() = default;
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;
    virtual ~D3DTester();

    void SetVideoMemoryRequirements(unsigned recommendedMB, unsigned minimumMB);
    // `directDraw` may be null: the test then makes its own DirectDraw 7 object. The stages run in a
    // forked copy of the program where the 3-D backend can (here where it cannot), and the test waits for
    // their answer; it is then stored under "Test3D", judged new or not and carried through a demo.
    void RunTest(Window* window, DirectDraw* directDraw, DDInterface* display);
    // The first half of RunTest: the forked copy starts testing the machine as it stands now and the
    // program goes on with its start; the RunTest that follows takes the copy's answer, and everything
    // the program does with it (stored values, the demo's copy) happens there. Where the test cannot run
    // apart, or a demo plays back, nothing happens here and RunTest does it all.
    void StartTest(Window* window, DirectDraw* directDraw, DDInterface* display);
    // Started and its answer not taken yet.
    bool IsPending() const { return mPending; }
    void Cleanup();

    std::string mFailureReason, mWarning;
    bool mNewResult = false;
    std::string mDriverName, mDescription;
    uint8_t mDeviceGuid[16] = {};
    int mDriverYear = 0;
    unsigned mMinVidMemory = 0, mRecVidMemory = 0;
    D3DTestImage mCapture;

    // Test images are uploaded as A8R8G8B8 when the device offers it, else as A4R4G4B4.
    static bool sUse32BitTextures;
    // How much processor time a test run apart from the program may use (or how long it may use none)
    // before its driver is taken as hung; a busy machine only makes the test slower.
    static int sApartLimitMs;

    // Whether the card lists (or, without "vhw.dat", the vendor and driver age) accept the description.
    static bool IsCardSupported(const std::string& description, int driverYear);

    // A blend stage's render states, test images, expected colour and texts.
    struct BlendStage {
        uint32_t srcBlend, destBlend;
        bool modulateAlpha;
        uint32_t firstFill, firstColor, secondFill, secondColor, expected;
        const char* srcStep;
        const char* destStep;
        const char* failure;
        const char* warning;
    };

    // The outcome as a test run apart sends it back; Decode refuses anything malformed.
    std::string EncodeOutcome() const;
    bool DecodeOutcome(const std::string& bytes);

private:
    struct StoredValue {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    // The set-up, then the stages while each passes.
    void RunStages(Window* window, DirectDraw* directDraw, DDInterface* display);
    // The stages in a forked process when the 3-D backend can probe apart, so the program loads no
    // driver for them and a driver that crashes or hangs takes only the copy down; here when it cannot.
    // Start forks the copy; Finish waits for its answer, or runs the stages here when none was started.
    void StartStagesApart(Window* window, DirectDraw* directDraw, DDInterface* display);
    void FinishStagesApart();
    // The forked copy's answer, or the test run here when the copy could not run it.
    void TakeApartAnswer(Platform::ForkedCallResult result, const std::string& bytes);
    // The stored values, the new-result flag and the demo's copy of the texts, once the texts are known.
    void Conclude(bool tested);
    // The six "Test3D" values of this result, as stored.
    std::vector<StoredValue> ResultValues() const;
    bool Setup(Window* window, DirectDraw* directDraw);
    struct TestDraw;
    // One stage's scene: cleared, the stage's render states set, the images drawn, then read back.
    // False with the failure reason when a DirectX call failed.
    bool RenderScene(const BlendStage& states, const TestDraw* draws, int count);
    bool RunBlendStage(const BlendStage& stage);
    bool TestClipping(const BlendStage& alphaStates);
    bool TestD3D(DDInterface* display);
    void ReadAdapterIdentity();
    void ReadDriverYear();
    void DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t color);
    void CopyPrimary();
    void WriteResults();
    // Raises TestException for a failed DirectX result.
    static void Check(const std::string& step, int32_t hr);

    DirectDraw* mDD = nullptr;
    DDSurface* mRenderSurface = nullptr;
    DDSurface* mTexture1 = nullptr;
    DDSurface* mTexture2 = nullptr;
    Direct3D7* mD3D = nullptr;
    Direct3DDevice7* mDevice = nullptr;
    std::string mRegistryPath; // empty: results are not stored
    bool mWriteResults = false;
    DDInterface* mDisplay = nullptr;
    Window* mWindow = nullptr;
    DirectDraw* mGivenDirectDraw = nullptr;
    bool mPending = false;                        // StartTest ran, RunTest has not
    bool mTesting = false;                        // the pending test tests (no demo plays back)
    std::unique_ptr<Platform::ForkedCall> mApart; // the copy, from its start until its answer is taken
};

} // namespace Sorvan
