// What the application hands the crash handler: the recorded demo's closing bytes, the report fields and
// texts.
#include "tests/support/SettingsTest.h"

#include "framework/app/CrashDemoWriter.h"
#include "framework/app/SorvanApp.h"
#include "platform/os/ThreadPriority.h"
#include "platform/window/MessageIds.h"
#include "tests/support/RecordingD3DInterface.h"

#include <cstring>

namespace Sorvan::Test {
namespace {

struct RecorderApp : SorvanAppBase {
    using SorvanAppBase::DemoRecordMessage;
};

class AppCrashTest : public SettingsTest {};

// The crash handler's demo must end exactly as the demo file would at that update.
TEST_F(AppCrashTest, TheCrashDemoEndsAsTheDemoFileWould) {
    for (int updateAtCrash : {3, 15, 16, 47, 200}) {
        for (int keys : {1, 2, 5}) {
            RecorderApp app;
            app.mRecordingDemo = true;
            app.mDemoNextRecordUpdate = 0;
            for (int k = 0; k < keys; ++k) {
                app.mUpdateCount = k;
                app.DemoRecordMessage(
                    DeferredMessage{nullptr, WM_KEYDOWN, static_cast<uint64_t>('A' + k), 0});
            }
            app.mUpdateCount = keys + updateAtCrash;
            uint8_t tail[4096];
            Platform::CrashDemoView view;
            view.tail = tail;
            view.tailCapacity = sizeof tail;
            CrashDemoWriter writer(&app);
            ASSERT_TRUE(writer.DescribeCrashDemo(view));
            EXPECT_EQ(view.length, static_cast<uint32_t>(app.mUpdateCount));
            std::vector<uint8_t> written(view.stream, view.stream + view.streamBytes);
            written.insert(written.end(), tail, tail + view.tailBytes);
            // What the application itself writes: the delta, then an end record of type 31.
            app.DemoWriteDelta();
            app.mDemoBuffer.WriteNumBits(0, 1);
            app.mDemoBuffer.WriteNumBits(31, 5);
            std::vector<uint8_t> expected(app.mDemoBuffer.GetDataPtr(),
                                          app.mDemoBuffer.GetDataPtr() + app.mDemoBuffer.GetDataLen());
            EXPECT_EQ(written, expected) << updateAtCrash << " " << keys;
            app.mRecordingDemo = false;
        }
    }
    // Not recording: no demo; a tail that does not fit: none either.
    RecorderApp idle;
    Platform::CrashDemoView view;
    EXPECT_FALSE(CrashDemoWriter(&idle).DescribeCrashDemo(view));
    RecorderApp busy;
    busy.mRecordingDemo = true;
    busy.mUpdateCount = 100000;
    uint8_t small[8];
    view.tail = small;
    view.tailCapacity = sizeof small;
    EXPECT_FALSE(CrashDemoWriter(&busy).DescribeCrashDemo(view));
    busy.mRecordingDemo = false;
}

// A device that tells its library version and adapter.
class DescribedDevice : public RecordingD3DInterface {
public:
    using RecordingD3DInterface::RecordingD3DInterface;
    std::string DescribeDevice(int kind) override {
        return kind == 0 ? "\"Fake Adapter\" V.10de" : kind == 1 ? "9.0.1" : "other";
    }
};

// The crash text names the main thread and, while a device runs, its kind, library version and adapter.
TEST_F(AppCrashTest, TheCrashTextNamesTheMainThreadAndTheDevice) {
    CallLog deviceLog; // outlives the application, whose display deletes the device
    D3DChoices choices;
    auto app = MakeApp();
    app->mProductVersion = "1.2";
    app->Initialize();
    clock.Advance(3723 * 1000);
    char thread[16];
    std::snprintf(thread, sizeof thread, "%X", Platform::CurrentThreadId());
    const std::string head = "Product: " + product + "\r\nVersion: 1.2\r\nTime Loaded: 01:02:03\r\n" +
                             "Fullscreen: No\r\nPrimary ThreadId: " + thread + "\r\nResolution: 640x480\r\n";
    EXPECT_EQ(app->GetCrashInfoText(), head + "3D Mode: OFF\r\n");

    DDInterface* display = app->mDDInterface;
    display->mD3DInterface = new DescribedDevice(9, deviceLog, choices);
    display->mDevicePresents = true;
    struct Case {
        bool d3d9, d3d8;
        const char* mode;
    };
    for (Case c : {Case{true, false, "DX9"}, Case{false, true, "DX8"}, Case{false, false, "DX7"}}) {
        display->mIsD3D9 = c.d3d9;
        display->mIsD3D8 = c.d3d8;
        EXPECT_EQ(app->GetCrashInfoText(),
                  head + "3D Mode: " + c.mode +
                      "\r\nD3D Dll Version: 9.0.1\r\nAdapter: \"Fake Adapter\" V.10de\r\n");
    }
    display->mDevicePresents = false;
    app->Shutdown();
}

TEST_F(AppCrashTest, ReportFieldsAndTexts) {
    SorvanApp app;
    app.mReferId = "partner7";
    std::map<std::string, std::string> fields;
    app.AddCrashReportFields(fields);
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"builddate", app.mBuildDate},
                                                          {"buildnum", std::to_string(app.mBuildNum)},
                                                          {"referid", "partner7"}}));
    SorvanAppBase base;
    std::map<std::string, std::string> none;
    base.AddCrashReportFields(none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(base.mCrashReportURL.empty());
}

TEST_F(AppCrashTest, InitializeTakesTheTextsAndTheReportAddressFromProperties) {
    CallLog calls;
    InstallAppFakes fakes(calls);
    ScriptedBoxes boxes;
    SorvanApp app;
    app.mProdName = product;
    app.mCmdLineParsed = true;
    app.SetString("PLEASE_HELP", L"Tell us more.");
    app.SetString("CrashReportURL", L"https://reports.example.com/r");
    app.Initialize();
    EXPECT_EQ(app.mCrashWindowText.rfind("An unexpected error has occured!  Pressing 'Send Report'", 0), 0u);
    EXPECT_EQ(app.mCrashPromptText, "Tell us more.");
    EXPECT_EQ(app.mCrashFailedText.rfind("Failed to connect to Tarnwick servers.", 0), 0u);
    EXPECT_EQ(app.mCrashReportURL, "https://reports.example.com/r");
    app.Shutdown();
}

} // namespace
} // namespace Sorvan::Test
