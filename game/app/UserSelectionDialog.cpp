#include "game/app/UserSelectionDialog.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ListWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

namespace {
const wchar_t kAddLine[] = L"(Add A New User)";
constexpr int kWellInset = 12; // the well's margin around the list
} // namespace

UserSelectionDialog::UserSelectionDialog()
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, kUserListDialog, true, L"SELECT A USER", L"",
                  L"", BUTTONS_OK_CANCEL) {
    mRenameButton = MakeQuor3DialogButton(10, 0, this);
    mRenameButton->mLabel = L"RENAME";
    mRenameButton->SetFont(FONT_DIALOG_BUTTONS);
    AddWidget(mRenameButton);
    mDeleteButton = MakeQuor3DialogButton(11, 0, this);
    mDeleteButton->mLabel = L"DELETE";
    mDeleteButton->SetFont(FONT_DIALOG_BUTTONS);
    AddWidget(mDeleteButton);

    mListWidget = new ListWidget(0, FONT_DIALOG_SMALL_TEXT, this);
    mListWidget->SetColor(ListWidget::COLOR_BKG, Color(0, 0, 0, 0));
    mListWidget->SetColor(ListWidget::COLOR_TEXT, Color(192, 64, 128));
    mListWidget->SetColor(ListWidget::COLOR_HILITE, Color(255, 255, 255));
    mListWidget->SetColor(ListWidget::COLOR_SELECT_TEXT, Color(255, 255, 255));
    mListWidget->mDrawOutline = false;
    mListWidget->mSelectImage = IMAGE_DIALOG_LISTSELECT;
    mListWidget->mJustify = 1; // centred
    mListWidget->mItemHeight = ScaleForArtRes(50);
    AddWidget(mListWidget);
    RebuildList();
}

int UserSelectionDialog::GetPreferredHeight(int width) {
    return Quor3Dialog::GetPreferredHeight(width);
}

void UserSelectionDialog::Resize(int x, int y, int width, int height) {
    Quor3Dialog::Resize(x, y, width, height);
    const int up = ScaleForArtRes(80);
    if (mYesButton)
        mRenameButton->Resize(mYesButton->mX, mYesButton->mY - up, mYesButton->mWidth, mYesButton->mHeight);
    if (mNoButton)
        mDeleteButton->Resize(mNoButton->mX, mNoButton->mY - up, mNoButton->mWidth, mNoButton->mHeight);
    // Not the list's authored place (100, 125, width - 200, 308): the toolkit keeps the header and the
    // footer buttons 24 pixels inside the sheet at every art, so at the smaller arts the header reaches
    // below 125 and RENAME above 433, and a list there would run under both whatever the pictures; and the
    // well 12 around a list 100 from the edges would reach past the sheet, which starts at 90. The list
    // keeps between them, with the well inside the sheet.
    const int side = std::max(ScaleForArtRes(100), mContentInsets.mLeft + ScaleForArtRes(kWellInset + 8));
    const int around = ScaleForArtRes(kWellInset) + ScaleForArtRes(8);
    const int header = mHeaderFont ? mBackgroundInsets.mTop + mContentInsets.mTop -
                                         mHeaderFont->GetAscentPadding() + mHeaderFont->GetHeight()
                                   : 0;
    const int top = std::max(ScaleForArtRes(125), header + around);
    const int bottom = std::min(ScaleForArtRes(125 + 308), mRenameButton->mY - around);
    mListWidget->Resize(side, top, mWidth - 2 * side, bottom - top);
}

void UserSelectionDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    // The well fits the list, whose height the art's margins decide.
    const int inset = ScaleForArtRes(kWellInset);
    if (IMAGE_DIALOG_LISTBOX)
        g->DrawImageBox(IMAGE_DIALOG_LISTBOX,
                        Rect(mListWidget->mX - inset, mListWidget->mY - inset,
                             mListWidget->mWidth + 2 * inset, mListWidget->mHeight + 2 * inset));
}

void UserSelectionDialog::SetColor(int index, const Color& color) {
    Quor3Dialog::SetColor(index, color);
    if (index == COLOR_BUTTON_TEXT || index == COLOR_BUTTON_TEXT_HILITE) {
        int buttonIndex =
            index == COLOR_BUTTON_TEXT ? ButtonWidget::COLOR_LABEL : ButtonWidget::COLOR_LABEL_HILITE;
        mRenameButton->SetColor(buttonIndex, color);
        mDeleteButton->SetColor(buttonIndex, color);
    }
}

void UserSelectionDialog::SetButtonFont(Font* font) {
    Quor3Dialog::SetButtonFont(font);
    mRenameButton->SetFont(font);
    mDeleteButton->SetFont(font);
}

void UserSelectionDialog::ButtonDepress(int id) {
    Quor3Dialog::ButtonDepress(id);
    if ((id == 10 || id == 11) && !mClosing && !mListedNames.empty() && mDialogListener)
        mDialogListener->DialogButtonDepress(mId, id);
}

void UserSelectionDialog::ListClicked(int id, int index, int clickCount) {
    (void)id;
    if (index + 1 == mListWidget->GetLineCount()) {
        if (gQuor3App) gQuor3App->ShowNewUserDialog();
        return;
    }
    if (index < 0 || index >= mListWidget->GetLineCount()) return;
    mListWidget->SetSelect(index);
    mSelectedName = mListWidget->GetStringAt(index);
    if (clickCount > 1) ButtonDepress(ID_OK);
}

void UserSelectionDialog::AddName(const std::wstring& name) {
    mListedNames.push_back(name);
    RebuildList();
}

void UserSelectionDialog::ClearNames() {
    mListedNames.clear();
    mSelectedName.clear();
    mListWidget->RemoveAll();
}

void UserSelectionDialog::SetSelectedName(const std::wstring& name) {
    mSelectedName = name;
    RebuildList();
    SelectName(name);
}

void UserSelectionDialog::RebuildList() {
    mListWidget->RemoveAll();
    if (!mSelectedName.empty()) mListWidget->AddLine(mSelectedName, false);
    for (const std::wstring& name : mListedNames)
        if (name != mSelectedName) mListWidget->AddLine(name, false);
    mListWidget->AddLine(kAddLine, false);
}

void UserSelectionDialog::SelectName(const std::wstring& name) {
    int found = -1;
    for (int i = 0; i < mListWidget->GetLineCount() && found < 0; ++i)
        if (mListWidget->GetStringAt(i) == name) found = i;
    mListWidget->SetSelect(found);
}

} // namespace Sorvan
