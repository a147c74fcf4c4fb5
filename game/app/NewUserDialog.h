#pragma once
#include "framework/widget/EditListener.h"
#include "game/app/Quor3Dialog.h"

#include <string>

namespace Sorvan {

class EditWidget;

// The name dialog: "NEW USER" (id 1) or "RENAME USER" (id 2), one name field taking letters, digits
// and spaces (and, while renaming, the old name's own characters). Its buttons reach the application's
// dialog answer; the dialog never changes the profile itself.
class NewUserDialog : public Quor3Dialog, public EditListener {
public:
    NewUserDialog(bool withButtons, bool rename);

    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    // Letters a-z and A-Z, digits and the space, when the field's font gives it a width.
    virtual bool IsNameChar(wchar_t ch);
    // Enter in the field answers as OK does.
    void EditText(int id, const std::wstring& text) override;
    bool AllowText(int id, const std::wstring& text) override;

    std::wstring GetName() const;

    EditWidget* mEditWidget;
    std::wstring mExtraAllowedChars; // the old name while renaming
    bool mFirstLetterDone = false;   // the first letter was made upper case once

protected:
    bool HasFieldWidth(wchar_t ch) const;
};

} // namespace Sorvan
