// widget-window: the stock widgets and a modal dialog in the framework's window,
// drawn each frame by the widget manager into the display's screen image.
#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"
#include "tools/widget-sample/SampleBackdrop.h"
#include "platform/crash/windows/CrashWindows.h"

#include <cstdio>
#include <memory>
#include <vector>

using namespace Sorvan;

namespace {

class WidgetWindowApp : public SorvanAppBase,
                        public CheckboxListener,
                        public ListListener,
                        public EditListener {
public:
    WidgetWindowApp() { mTitle = L"Sorvan widgets"; }
    ~WidgetWindowApp() override {
        if (mWidgetManager)
            for (auto& w : mOwned)
                mWidgetManager->RemoveWidget(w.get());
        if (mListFont) FontDelete(mListFont);
    }

    void InitHook() override {
        WidgetManager* m = mWidgetManager;
        auto add = [&](Widget* w) {
            mOwned.emplace_back(w);
            m->AddWidget(w);
        };
        auto* backdrop = new SampleBackdrop();
        backdrop->Resize(0, 0, mWidth, mHeight);
        add(backdrop);
        auto* ok = new ButtonWidget(1, this);
        ok->mLabel = L"OK";
        ok->Resize(40, 40, 120, 30);
        add(ok);
        auto* cancel = new ButtonWidget(2, this);
        cancel->mLabel = L"Cancel";
        cancel->Resize(180, 40, 120, 30);
        add(cancel);
        auto* check = new Checkbox(3, this);
        check->Resize(40, 100, 20, 20);
        check->SetChecked(true, false);
        add(check);
        mListFont = MakeWidgetSysFont(12, 1);
        auto* list = new ListWidget(5, mListFont, this);
        list->mItemHeight = 18;
        list->Resize(340, 40, 260, 140);
        for (const wchar_t* row : {L"Amber", L"Beryl", L"Coral", L"Jade"})
            list->AddLine(row, true);
        list->SetSelect(1);
        add(list);
        auto* edit = new EditWidget(6, this);
        edit->Resize(40, 190, 260, 24);
        edit->SetText(L"Player");
        add(edit);
        auto* dialog = new Dialog(nullptr, nullptr, 7, true, L"Leave the game?", L"Your progress is kept.",
                                  L"", Dialog::BUTTONS_YES_NO);
        dialog->Resize(160, 240, 320, dialog->GetPreferredHeight(320) + 60);
        add(dialog);
        m->PushModal(dialog);
    }

private:
    std::vector<std::unique_ptr<Widget>> mOwned;
    Font* mListFont = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    WidgetWindowApp app;
    app.Initialize();
    app.Start();
    return 0;
}
