// What the application hands the crash handler: the recorded demo's closing bytes, the report fields and
// texts.
#include "tests/support/SettingsTest.h"

#include "framework/app/CrashDemoWriter.h"
#include "framework/app/SorvanApp.h"
#include "platform/window/MessageIds.h"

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
