// The application's hooks into the widget toolkit: clipboard, strings and the
// dialog map, with the toolkit's own dialog built by the base factory.
#include "framework/graphics/FontHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

class DialogApp : public TestApp {
public:
    using TestApp::TestApp;
    void ButtonPress(int id) override { mLog.Add("ButtonPress " + std::to_string(id)); }
    void ButtonDepress(int id) override { mLog.Add("ButtonDepress " + std::to_string(id)); }
};

class AppWidgetWiringTest : public AppTest {
protected:
    std::unique_ptr<DialogApp> MakeDialogApp() {
        auto app = std::make_unique<DialogApp>(log, product);
        app->Initialize();
        log.Clear();
        return app;
    }
    // A left click at a point of the logical screen, as the window would report it.
    static void Click(SorvanAppBase& app, int x, int y) {
        app.mWidgetManager->MouseMove(x, y);
        app.mWidgetManager->MouseDown(x, y, 1);
        app.mWidgetManager->MouseUp(x, y, 1);
    }
    // The centre of a button inside a dialog on the manager.
    static void ClickCentre(SorvanAppBase& app, Widget* dialog, Widget* w) {
        Click(app, dialog->mX + w->mX + w->mWidth / 2, dialog->mY + w->mY + w->mHeight / 2);
    }
};

} // namespace

TEST_F(AppWidgetWiringTest, TheApplicationIsTheWidgetsHostWhileItLives) {
    {
        auto app = MakeDialogApp();
        WidgetHost* host = GetWidgetHost();
        ASSERT_EQ(host, static_cast<WidgetHost*>(app.get()));
        EXPECT_EQ(app->mWidgetManager->mApp, host);
        app->SetString("DIALOG_BUTTON_OK", L"Fine");
        EXPECT_EQ(GetAppString("DIALOG_BUTTON_OK", L"OK"), L"Fine");
        EXPECT_EQ(GetAppString("NOT_THERE", L"fallback"), L"fallback");
        host->CopyToClipboard("copied text");
        EXPECT_EQ(host->GetClipboardText(), app->GetClipboardText());
        EXPECT_FALSE(host->KillDialog(42)); // no dialog of that id
        EXPECT_EQ(host->GetDialogListener(), static_cast<DialogListener*>(app.get()));
    }
    EXPECT_EQ(GetWidgetHost(), nullptr);
    EXPECT_EQ(GetAppString("DIALOG_BUTTON_OK", L"OK"), L"OK");
}

TEST_F(AppWidgetWiringTest, BaseFactoryBuildsToolkitDialogPlacedOnTheScreen) {
    auto app = MakeDialogApp();
    app->SetString("DIALOG_BUTTON_YES", L"Sure");
    AppDialog* shown = app->ShowDialog(5, false, L"Header", L"Some lines", L"", Dialog::BUTTONS_YES_NO);
    auto* dialog = dynamic_cast<Dialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(app->GetDialog(5), shown);
    EXPECT_EQ(dialog->mId, 5);
    EXPECT_EQ(dialog->mComponentImage, nullptr);
    EXPECT_EQ(dialog->mYesButton->mLabel, L"Sure"); // the string table through the hook
    // Unsized: half the screen wide, centred, a fifth down.
    EXPECT_EQ(dialog->mWidth, app->mWidth / 2);
    EXPECT_EQ(dialog->mX, (app->mWidth - app->mWidth / 2) / 2);
    EXPECT_EQ(dialog->mY, app->mHeight / 5);
    EXPECT_EQ(dialog->mHeight, dialog->GetPreferredHeight(app->mWidth / 2));
    EXPECT_EQ(dialog->mParent, app->mWidgetManager);
    // "No answer yet" is the toolkit's own value inside the dialog and -1 to the map.
    EXPECT_EQ(dialog->mResult, Dialog::NO_RESULT);
    EXPECT_EQ(shown->GetDialogResult(), -1);
    shown->SetDialogResult(-1);
    EXPECT_EQ(dialog->mResult, Dialog::NO_RESULT);
    shown->SetDialogResult(1001);
    EXPECT_EQ(shown->GetDialogResult(), 1001);
}

TEST_F(AppWidgetWiringTest, ScriptedClickAnswersAModalDialog) {
    struct Case {
        int button;
        int expectResult;
        const char* expectDepress;
    };
    for (const Case& c : {Case{Dialog::ID_YES, 1000, "ButtonDepress 2007"},
                          Case{Dialog::ID_NO, 1001, "ButtonDepress 3007"}}) {
        SCOPED_TRACE(c.button);
        auto app = MakeDialogApp();
        AppDialog* shown = app->ShowDialog(7, true, L"Quit?", L"Really?", L"", Dialog::BUTTONS_YES_NO);
        auto* dialog = dynamic_cast<Dialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        Steps(*app, 3); // lays the buttons out and draws once
        ClickCentre(*app, dialog,
                    c.button == Dialog::ID_YES ? static_cast<Widget*>(dialog->mYesButton)
                                               : static_cast<Widget*>(dialog->mNoButton));
        EXPECT_EQ(shown->GetDialogResult(), c.expectResult);
        EXPECT_EQ(log.Count(c.expectDepress), 1);
        // Waiting returns the answer at once and takes the dialog down through the application.
        EXPECT_EQ(dialog->WaitForResult(true), c.expectResult);
        EXPECT_EQ(app->GetDialog(7), nullptr);
        EXPECT_EQ(app->GetDialogCount(), 0);
        app->ProcessDeferredDeletes(); // deleted after the loop step, as any killed dialog
    }
}

namespace {

// A square that changes for as many updates as it is told to.
class Blinker : public Widget {
public:
    void Update() override {
        Widget::Update();
        if (mSteps > 0) {
            --mSteps;
            MarkDirty();
        }
    }
    void Draw(Graphics* g) override {
        g->SetColor(Color(mSteps * 40, 0, 0));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    int mSteps = 0;
};

} // namespace

TEST_F(AppWidgetWiringTest, ASettledDialogPresentsNothingUntilInputOrAnimation) {
    auto app = MakeDialogApp();
    fakes.widgetManager->mDrawWidgets = true;
    MemoryImage screen;
    screen.Create(app->mWidth, app->mHeight);
    app->mWidgetManager->mScreenImage = &screen;
    Blinker blinker;
    blinker.Resize(0, 0, 20, 20);
    app->mWidgetManager->AddWidget(&blinker);
    AppDialog* shown = app->ShowDialog(7, true, L"Quit?", L"Really?", L"", Dialog::BUTTONS_YES_NO);
    auto* dialog = dynamic_cast<Dialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    // Presents made while the loop runs `updates` more updates.
    auto presentsOver = [&](int updates) {
        log.Clear();
        while (log.Count("UpdateFrame") < updates)
            Steps(*app, 1);
        return log.Count("Present");
    };
    EXPECT_GE(presentsOver(20), 1); // the dialog comes up
    // Half a second of updates over a screen that stands still: nothing drawn, nothing presented.
    EXPECT_EQ(presentsOver(50), 0);
    // A button pressed down: that frame is presented, and then the screen is still again.
    const int x = dialog->mX + dialog->mYesButton->mX + dialog->mYesButton->mWidth / 2;
    const int y = dialog->mY + dialog->mYesButton->mY + dialog->mYesButton->mHeight / 2;
    app->mWidgetManager->MouseMove(x, y);
    app->mWidgetManager->MouseDown(x, y, 1);
    EXPECT_GE(presentsOver(3), 1);
    EXPECT_EQ(presentsOver(50), 0);
    // An animation presents each of its steps, and nothing after the last.
    blinker.mSteps = 5;
    EXPECT_EQ(presentsOver(10), 5);
    EXPECT_EQ(presentsOver(50), 0);
    app->KillDialog(7);
    app->mWidgetManager->RemoveWidget(&blinker);
    app->mWidgetManager->mScreenImage = nullptr;
    app->ProcessDeferredDeletes();
}

TEST_F(AppWidgetWiringTest, ApplicationIsTheFontHost) {
    {
        auto app = MakeDialogApp();
        ASSERT_EQ(GetFontHost(), static_cast<FontHost*>(app.get()));
        // The cache flags are the application's own.
        app->mWriteToImageCache = false;
        app->mWriteFontCacheDir = false;
        EXPECT_FALSE(GetFontHost()->GetWriteToImageCache());
        EXPECT_FALSE(GetFontHost()->GetWriteFontCache());
        GetFontHost()->SetWriteToImageCache(true);
        EXPECT_TRUE(app->mWriteToImageCache);

        // Shared images come from the application's store; an update frees the unreferenced ones.
        {
            SharedImageRef held = app->mSharedImageStore.SetSharedImage("IMG", "", new MemoryImage());
            bool isNew = true;
            SharedImageRef again = GetFontHost()->GetSharedImage("img", "", &isNew, true);
            EXPECT_FALSE(isNew);
            EXPECT_EQ(again.GetMemoryImage(), held.GetMemoryImage());
            app->UpdateOnce();
            EXPECT_EQ(app->mSharedImageStore.Size(), 1u);
        }
        app->UpdateOnce();
        EXPECT_EQ(app->mSharedImageStore.Size(), 0u);

        // File access through the application: written whole, read back byte for byte.
        const std::string path = (folder / "font-cache.bin").string();
        const std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, 0x80, 7};
        ASSERT_TRUE(GetFontHost()->WriteBytesToFile(path, bytes.data(), bytes.size()));
        std::vector<uint8_t> read = {9, 9};
        ASSERT_TRUE(GetFontHost()->ReadBufferFromFile(path, &read, false));
        EXPECT_EQ(read, bytes);
        read = {9, 9};
        EXPECT_FALSE(GetFontHost()->ReadBufferFromFile((folder / "missing.bin").string(), &read, false));
        EXPECT_TRUE(read.empty());
    }
    EXPECT_EQ(GetFontHost(), nullptr);
}
