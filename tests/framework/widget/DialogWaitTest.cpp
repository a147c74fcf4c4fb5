#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

// Kills a dialog from inside the nested loop, as other code may while a caller waits for its answer.
struct Killer : Widget {
    SorvanAppBase* app = nullptr;
    Dialog* victim = nullptr;
    std::vector<std::string>* log = nullptr;
    void Update() override {
        Widget::Update();
        if (!victim) return;
        victim->mParent->RemoveWidget(victim);
        app->DeferDelete(victim);
        victim = nullptr;
    }
};

struct LoggedDialog : Dialog {
    using Dialog::Dialog;
    std::vector<std::string>* log = nullptr;
    ~LoggedDialog() override { log->push_back("deleted"); }
};

class DialogWait : public AppTest {
protected:
    void SetUp() override {
        app = MakeApp();
        app->mDDInterface = new FakeDisplay(app.get(), log);
        app->ResetUpdateTimer();
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<TestApp> app;
};

TEST_F(DialogWait, DialogKilledInsideTheWaitStaysAliveUntilItReturns) {
    std::vector<std::string> events;
    auto* dialog = new LoggedDialog(nullptr, nullptr, 5, true, L"", L"", L"", Dialog::BUTTONS_YES_NO);
    dialog->log = &events;
    Killer killer;
    killer.app = app.get();
    killer.victim = dialog;
    app->mWidgetManager->AddWidget(&killer);
    app->mWidgetManager->AddWidget(dialog);
    clock.Advance(50);
    const int result = dialog->WaitForResult(false);
    EXPECT_EQ(result, Dialog::NO_RESULT);
    EXPECT_TRUE(events.empty()) << "not deleted while the wait still read it";
    app->ProcessDeferredDeletes();
    EXPECT_EQ(events, std::vector<std::string>{"deleted"});
    app->mWidgetManager->RemoveWidget(&killer);
}

TEST_F(DialogWait, AnswerEndsTheWait) {
    auto* dialog = new Dialog(nullptr, nullptr, 6, true, L"", L"", L"", Dialog::BUTTONS_YES_NO);
    struct Answer : Widget {
        Dialog* d = nullptr;
        void Update() override {
            Widget::Update();
            if (d) d->ButtonDepress(Dialog::ID_YES);
        }
    } answerer;
    answerer.d = dialog;
    app->mWidgetManager->AddWidget(&answerer);
    app->mWidgetManager->AddWidget(dialog);
    clock.Advance(50);
    EXPECT_EQ(dialog->WaitForResult(false), 1000);
    app->mWidgetManager->RemoveWidget(&answerer);
    app->mWidgetManager->RemoveWidget(dialog);
    delete dialog;
}

} // namespace
} // namespace Sorvan::Test
