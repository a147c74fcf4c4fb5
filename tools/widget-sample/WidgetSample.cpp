// Builds a screen of stock widgets with a modal dialog on top, clicks the dialog's first button through
// the widget manager as the window would, and writes the screen before and after as PNG files.
// Usage: widget-sample <before.png> <after.png>
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"
#include "tools/widget-sample/SampleBackdrop.h"
#include "platform/crash/windows/CrashWindows.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Sorvan;

namespace {

struct SampleListener : ButtonListener,
                        DialogListener,
                        CheckboxListener,
                        SliderListener,
                        ListListener,
                        EditListener {
    int answer = -1;
    void ButtonPress(int id) override { std::printf("button %d pressed\n", id); }
    void DialogButtonPress(int dialogId, int buttonId) override {
        std::printf("dialog %d button %d pressed\n", dialogId, buttonId);
    }
    void DialogButtonDepress(int dialogId, int buttonId) override {
        std::printf("dialog %d answered %d\n", dialogId, buttonId);
        answer = buttonId;
    }
};

bool WritePng(const char* path, MemoryImage& image) {
    ImageLib::Image out;
    if (!out.Create(image.mWidth, image.mHeight)) return false;
    std::copy(image.GetBits(), image.GetBits() + image.mWidth * image.mHeight, out.mBits);
    return ImageLib::WritePNGImage(path, &out);
}

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: widget-sample <before.png> <after.png>\n");
        return 2;
    }
    SampleListener listener;
    MemoryImage screen;
    screen.Create(640, 480);
    WidgetManager manager(nullptr);
    manager.SetMouseScaleRects({0, 0, 640, 480}, {0, 0, 640, 480});
    manager.mScreenImage = &screen;

    SampleBackdrop backdrop;
    backdrop.Resize(0, 0, 640, 480);
    ButtonWidget ok(1, &listener), cancel(2, &listener);
    ok.mLabel = L"OK";
    cancel.mLabel = L"Cancel";
    ok.Resize(40, 40, 120, 30);
    cancel.Resize(180, 40, 120, 30);
    Checkbox check(3, &listener);
    check.Resize(40, 100, 20, 20);
    check.SetChecked(true, false);
    Slider slider(4, &listener);
    MemoryImage track, thumb;
    track.Create(30, 8);
    thumb.Create(14, 20);
    {
        Graphics g(&track);
        g.SetColor(Color(20, 20, 20));
        g.FillRect(0, 0, 30, 8);
        g.SetColor(Color(160, 160, 160));
        g.FillRect(1, 3, 28, 2);
        Graphics t(&thumb);
        t.SetColor(Color(230, 200, 60));
        t.FillRect(0, 0, 14, 20);
    }
    slider.mTrackImage = &track;
    slider.mThumbImage = &thumb;
    slider.Resize(40, 140, 260, 24);
    slider.SetValue(0.6);
    Font* listFont = MakeWidgetSysFont(12, 1);
    ListWidget list(5, listFont, &listener);
    list.mItemHeight = 18;
    list.Resize(340, 40, 260, 140);
    for (const wchar_t* row : {L"Amber", L"Beryl", L"Coral", L"Jade"})
        list.AddLine(row, true);
    list.SetSelect(1);
    EditWidget edit(6, &listener);
    edit.Resize(40, 190, 260, 24);
    edit.SetText(L"Player");

    for (Widget* w : std::initializer_list<Widget*>{&backdrop, &ok, &cancel, &check, &slider, &list, &edit})
        manager.AddWidget(w);
    manager.SetFocus(&edit);

    auto* dialog = new Dialog(nullptr, nullptr, 7, true, L"Leave the game?", L"Your progress is kept.", L"",
                              Dialog::BUTTONS_YES_NO);
    dialog->mDialogListener = &listener;
    dialog->Resize(160, 240, 320, dialog->GetPreferredHeight(320) + 60);
    manager.AddWidget(dialog);
    manager.PushModal(dialog);

    manager.UpdateFrame();
    manager.DrawScreen();
    if (!WritePng(argv[1], screen)) return 1;

    // Script: a click beside the dialog reaches nothing; then a click on its first button answers it.
    manager.MouseMove(60, 50);
    manager.MouseDown(60, 50, 1);
    manager.MouseUp(60, 50, 1);
    Point yes = dialog->mYesButton->GetAbsPos();
    manager.MouseMove(yes.mX + 10, yes.mY + 10);
    manager.MouseDown(yes.mX + 10, yes.mY + 10, 1);
    manager.MouseUp(yes.mX + 10, yes.mY + 10, 1);
    const int result = dialog->mResult;
    manager.PopModal(dialog);
    manager.RemoveWidget(dialog);
    delete dialog;
    manager.UpdateFrame();
    manager.DrawScreen();
    if (!WritePng(argv[2], screen)) return 1;
    std::printf("dialog result %d\n", result);
    for (Widget* w : std::initializer_list<Widget*>{&backdrop, &ok, &cancel, &check, &slider, &list, &edit})
        manager.RemoveWidget(w);
    FontDelete(listFont);
    return result == Dialog::ID_YES && listener.answer == Dialog::ID_YES ? 0 : 1;
}
