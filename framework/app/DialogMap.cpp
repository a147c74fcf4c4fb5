// The application's dialogs by id: one dialog per id, sized and placed when
// it comes without a size, modal ones made the modal base.
#include "framework/widget/AppDialog.h"
#include "framework/app/SorvanAppBase.h"

#include "framework/widget/Dialog.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>

namespace Sorvan {

AppDialog* SorvanAppBase::CreateDialog(int id, bool modal, const std::wstring& header,
                                       const std::wstring& lines, const std::wstring& footer,
                                       int buttonMode) {
    // The toolkit's plain dialog without component images; a program overrides this to build its own.
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

AppDialog* SorvanAppBase::ShowDialog(int id, bool modal, const std::wstring& header,
                                     const std::wstring& lines, const std::wstring& footer, int buttonMode) {
    KillDialog(id);
    AppDialog* dialog = CreateDialog(id, modal, header, lines, footer, buttonMode);
    if (dialog) AddDialog(id, dialog);
    return dialog;
}

AppDialog* SorvanAppBase::GetDialog(int id) {
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

void SorvanAppBase::AddDialogObject(AppDialog* dialog) {
    if (dialog) AddDialog(dialog->GetDialogId(), dialog);
}

void SorvanAppBase::AddDialog(int id, AppDialog* dialog) {
    if (!dialog) return;
    KillDialog(id);
    if (dialog->GetDialogWidth() == 0) {
        int width = mWidth / 2;
        int height = dialog->GetDialogPreferredHeight(width);
        dialog->ResizeDialog((mWidth - width) / 2, mHeight / 5, width, height);
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    if (mWidgetManager) dialog->AddToWidgetManager(mWidgetManager);
    if (dialog->IsDialogModal()) {
        if (mWidgetManager) mWidgetManager->PushModal(dialog->GetDialogWidget());
        ModalOpened(dialog->GetDialogWidget());
    }
}

bool SorvanAppBase::KillDialogObject(AppDialog* dialog) {
    // No dialog has no id to kill: false, where reading one would crash.
    return dialog && KillDialog(dialog->GetDialogId());
}

bool SorvanAppBase::KillDialog(int id) {
    return KillDialogEx(id, true, true);
}

bool SorvanAppBase::KillDialogEx(int id, bool removeWidget, bool deleteDialog) {
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end()) return false;
    AppDialog* dialog = it->second;
    if (dialog->GetDialogResult() == -1) dialog->SetDialogResult(0);
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if (removeWidget || deleteDialog) dialog->RemoveFromParent();
    if (dialog->IsDialogModal()) {
        ModalClosed(dialog->GetDialogWidget());
        if (mWidgetManager) mWidgetManager->PopModal(dialog->GetDialogWidget());
    }
    // Deleted after the current loop step: a dialog may be killed from its own button handler.
    if (deleteDialog) DeferDelete(dialog->GetDialogWidget());
    return true;
}

int SorvanAppBase::GetDialogCount() {
    return static_cast<int>(mDialogMap.size());
}

void SorvanAppBase::DeleteAllDialogs() {
    std::map<int, AppDialog*> dialogs;
    dialogs.swap(mDialogMap);
    mDialogList.clear();
    for (auto& [id, dialog] : dialogs) {
        (void)id;
        dialog->ClearDialogListener();
        dialog->RemoveFromParent();
        delete dialog->GetDialogWidget();
    }
}

} // namespace Sorvan
