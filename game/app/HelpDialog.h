#pragma once
#include "framework/graphics/Rect.h"
#include "framework/widget/CheckboxListener.h"
#include "framework/widget/Widget.h"
#include "game/app/Quor3Dialog.h"

#include <string>
#include <vector>

namespace Sorvan {

class Checkbox;
class HyperlinkWidget;
class QivAnim;
class Quor3DialogButton;

// One page of the how-to-play dialog: a title line and two or three columns, each a looping
// animation in a glowing frame with a caption under it. The animations are shared resources.
class HelpWindow : public Widget {
public:
    ~HelpWindow() override;

    void Update() override;
    void Draw(Graphics* g) override;
    // Shown or hidden, the page's animations start again from their first frame.
    void SetVisible(bool visible) override;

    // The width of one of n columns: a tenth of a column is left over for the margins.
    static int ColumnWidth(int width, int n);
    void AddItem(QivAnim* animation, const std::wstring& caption, int xOffset, float widthFactor);

    std::vector<QivAnim*> animations;
    std::vector<std::wstring> captions;
    std::vector<int> xOffsets; // art pixels at 1200
    std::vector<float> widthFactors;
    std::wstring title;
};

// The "HOW TO PLAY" dialog (id 19): four illustrated pages behind four tabs, "< Prev" and "Next >"
// links and one wide button. Opened at the start of a game (first time) it reads "START GAME" and
// offers "Don't show this again", which is bit 0 of the profile's tip flags.
class HelpDialog : public Quor3Dialog, public CheckboxListener {
public:
    static constexpr int kPages = 4;
    enum { kPrevId = 100, kNextId = 101 };

    explicit HelpDialog(bool firstTime);
    ~HelpDialog() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonDepress(int id) override;
    void CheckboxChecked(int id, bool checked) override;

    // The selected page: the first disabled tab (4 when none is).
    int GetSelectedPage() const;

    bool mFirstTime;
    Rect pageRect;
    Quor3DialogButton* tabs[kPages] = {};
    HelpWindow* pages[kPages] = {};
    HyperlinkWidget* prevLink = nullptr;
    HyperlinkWidget* nextLink = nullptr;
    Quor3DialogButton* closeButton = nullptr;
    Checkbox* dontShowBox = nullptr;
    bool drawnOnce = false;
    bool timerResetPending = true;
};

} // namespace Sorvan
