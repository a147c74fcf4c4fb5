#include "framework/app/SubsystemFactory.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DDInterface.h"
#include "tests/support/TestApp.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/RecordingD3DInterface.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

// The application with its real display over an in-memory screen, and recording 3-D devices on offer.
class D3DApp : public AppTest {
protected:
    D3DApp() {
        fakes.makeDisplay = [](SorvanAppBase* app) {
            auto* d = new DDInterface(app);
            d->mIs3D = true;
            return d;
        };
    }
    size_t Presents() { return log.With("Present (").size(); }

    ScopedBackend screen;
    InstallRecordingD3D d3d{log};
};

TEST_F(D3DApp, ThreeDWantedRunsOnTheDeviceAndPresents) {
    D3DObjectListener listener; // outlives the application, which deletes the objects
    auto app = MakeApp();
    app->mD3DObjectListener = &listener;
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(log.With("Init D3D"), std::vector<std::string>{"Init D3D9"});
    EXPECT_TRUE(d->mIs3D);
    EXPECT_TRUE(d->mInitialized);
    EXPECT_TRUE(d->Is3DMode());
    EXPECT_FALSE(d->HasDirectDraw());
    EXPECT_EQ(app->mWidgetManager->mImage, d->GetScreenImage());

    for (int i = 0; i < 2000 && Presents() < 2; ++i) {
        bool updated = false;
        app->LoopStep(&updated);
    }
    EXPECT_GE(Presents(), 2u);

    // A mouse move only asks for a new frame.
    log.Clear();
    app->mCustomCursorDirty = false;
    d->SetCursorPos(10, 10);
    EXPECT_TRUE(app->mCustomCursorDirty);
    EXPECT_TRUE(log.Entries().empty());

    D3DObject* o = d->CreateD3DObject("board.obj");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mListener, &listener);
    app->Shutdown();
}

// A device failure during a frame turns 3-D off; the display started again runs on DirectDraw without the
// device, and the application's images follow.
TEST_F(D3DApp, DeviceErrorThenRestartLeavesTheDevice) {
    auto app = MakeApp();
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_TRUE(d->Is3DMode());
    LastD3DError = "Present: D3DERR_DEVICELOST";
    EXPECT_FALSE(d->Redraw(nullptr));
    EXPECT_FALSE(d->mIs3D);
    log.Clear();
    ASSERT_EQ(app->InitDisplay(), RESULT_OK);
    EXPECT_EQ(log.With("~D3D"), std::vector<std::string>{"~D3D9"});
    EXPECT_EQ(log.With("Create D3D"), std::vector<std::string>{});
    EXPECT_FALSE(d->Is3DMode());
    EXPECT_EQ(d->mD3DInterface, nullptr);
    EXPECT_EQ(d->GetGraphicsHost()->Get3DDevice(), nullptr);
    EXPECT_NE(d->mPrimarySurface, nullptr);
    EXPECT_TRUE(d->Redraw(nullptr));

    // And back on: a new device.
    app->Set3DAcceleration(true, true);
    EXPECT_TRUE(d->Is3DMode());
    EXPECT_EQ(log.With("Create D3D"), std::vector<std::string>{"Create D3D9"});
    EXPECT_EQ(app->mWidgetManager->mImage, d->GetScreenImage());
    app->Shutdown();
}

TEST_F(D3DApp, WithoutADeviceTheApplicationTurns3DOffAndRunsOnDirectDraw) {
    d3d.offer9 = d3d.offer8 = false;
    auto app = MakeApp();
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->mIs3D);
    EXPECT_TRUE(d->mInitialized);
    EXPECT_FALSE(d->Is3DMode());
    EXPECT_NE(d->mPrimarySurface, nullptr);
    EXPECT_EQ(d->GetGraphicsHost()->Get3DDevice(), nullptr);
    app->Shutdown();
}

TEST_F(D3DApp, ADeviceCodeAlsoTurns3DOff) {
    d3d.d3d9.initOk = false;
    d3d.d3d9.initCode = 8;
    auto app = MakeApp();
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    // The device's own code ends the search: no Direct3D 8 attempt, then the 2-D path.
    EXPECT_EQ(log.With("Init D3D"), std::vector<std::string>{"Init D3D9"});
    EXPECT_FALSE(d->mIs3D);
    EXPECT_TRUE(d->mInitialized);
    EXPECT_NE(d->mPrimarySurface, nullptr);
    app->Shutdown();
}

} // namespace
} // namespace Sorvan::Test
