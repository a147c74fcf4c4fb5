#include "game/app/NewUserDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetFont.h"
#include "game/app/Quor3App.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

namespace Sorvan {

NewUserDialog::NewUserDialog(bool withButtons, bool rename)
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, rename ? kRenameUserDialog : kNewUserDialog,
                  true, rename ? L"RENAME USER" : L"NEW USER", L"", L"",
                  withButtons ? BUTTONS_OK_CANCEL : BUTTONS_NONE) {
    mEditWidget = new EditWidget(0, this);
    mEditWidget->SetFont(FONT_DIALOG_SMALL_TEXT);
    mEditWidget->SetColor(EditWidget::COLOR_BKG, Color(0, 0, 0, 0));
    mEditWidget->SetColor(EditWidget::COLOR_OUTLINE, Color(0, 0, 0, 0));
    mEditWidget->SetColor(EditWidget::COLOR_TEXT, Color(255, 255, 255));
    mEditWidget->SetColor(EditWidget::COLOR_HILITE, Color(255, 255, 255));
    mEditWidget->SetColor(EditWidget::COLOR_HILITE_TEXT, Color(0, 0, 0));
    mEditWidget->mMaxPixels = ScaleForArtRes(500);
    // The horizontal offset of -5 is the field's caret and selection offset, not the x its text starts
    // at. The field draws its caret and selection its clip inset (4) right of the letters' pen; -5 brings
    // the caret's two columns onto the pen, between two letters, and a selection onto its letters. As the
    // text's x, -5 would start every name 9 columns left of the clip (4 in), cutting its first letter, and
    // leave the caret 4 columns right of the gaps between letters; the one face the field takes also
    // writes the dialogs' centred lines, so no face could start its letters 9 columns right of their pen
    // without taking those lines off their middles. A departure of kind (b) if read the other way.
    mEditWidget->mHiliteOffsetX = -5;
    AddWidget(mEditWidget);
}

int NewUserDialog::GetPreferredHeight(int width) {
    (void)width;
    return ScaleForArtRes(430);
}

void NewUserDialog::Resize(int x, int y, int width, int height) {
    Quor3Dialog::Resize(x, y, width, height);
    const int fieldWidth = ScaleForArtRes(500);
    mEditWidget->Resize(mWidth / 2 - fieldWidth / 2, ScaleForArtRes(210), fieldWidth, ScaleForArtRes(60));
}

void NewUserDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    g->SetFont(FONT_DIALOG_SMALL_TEXT);
    g->SetColor(Color(0, 0, 0));
    if (FONT_DIALOG_SMALL_TEXT) {
        const int left = ScaleForArtRes(50);
        g->WriteWordWrapped(mId == 2 ? L"Enter your new name:" : L"Enter your name:",
                            Rect(left, mEditWidget->mY - ScaleForArtRes(80), mWidth - 2 * left, mHeight), -1,
                            0);
    }
    if (IMAGE_DIALOG_EDITBOX)
        g->DrawImageBox(IMAGE_DIALOG_EDITBOX,
                        Rect(mWidth / 2 - ScaleForArtRes(270), mEditWidget->mY - ScaleForArtRes(5),
                             ScaleForArtRes(540), IMAGE_DIALOG_EDITBOX->GetHeight()));
}

bool NewUserDialog::HasFieldWidth(wchar_t ch) const {
    return FontCharWidth(mEditWidget->mFont, ch) != 0;
}

bool NewUserDialog::IsNameChar(wchar_t ch) {
    bool inSet =
        (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') || ch == L' ';
    return inSet && HasFieldWidth(ch);
}

void NewUserDialog::EditText(int id, const std::wstring& text) {
    (void)id, (void)text;
    ButtonDepress(ID_OK);
}

bool NewUserDialog::AllowText(int id, const std::wstring& text) {
    (void)id, (void)text;
    std::wstring& field = mEditWidget->mString;
    if (field.size() == 1 && !mFirstLetterDone) {
        if (field[0] >= L'a' && field[0] <= L'z') field[0] = static_cast<wchar_t>(field[0] - L'a' + L'A');
        mFirstLetterDone = true;
    }
    for (wchar_t ch : field)
        if (mExtraAllowedChars.find(ch) == std::wstring::npos && !IsNameChar(ch)) return false;
    return true;
}

std::wstring NewUserDialog::GetName() const {
    return mEditWidget->mString;
}

} // namespace Sorvan
