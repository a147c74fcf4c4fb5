#pragma once
#include "framework/widget/ListListener.h"
#include "game/app/Quor3Dialog.h"

#include <string>
#include <vector>

namespace Sorvan {

class ListWidget;
class Quor3DialogButton;

// "SELECT A USER" (id 4): the players with the selected one first, "(Add A New User)" last, RENAME
// (10) and DELETE (11) above OK and CANCEL. A line means the player whose name it shows.
class UserSelectionDialog : public Quor3Dialog, public ListListener {
public:
    UserSelectionDialog();

    void Draw(Graphics* g) override;
    using Quor3Dialog::SetColor;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void SetButtonFont(Font* font) override;
    int GetPreferredHeight(int width) override;
    void ButtonDepress(int id) override;
    void ListClicked(int id, int index, int clickCount) override;

    void AddName(const std::wstring& name);
    void ClearNames();
    void SetSelectedName(const std::wstring& name);
    void RebuildList();
    void SelectName(const std::wstring& name);

    std::vector<std::wstring> mListedNames;
    std::wstring mSelectedName;
    ListWidget* mListWidget;
    Quor3DialogButton* mRenameButton;
    Quor3DialogButton* mDeleteButton;
};

} // namespace Sorvan
