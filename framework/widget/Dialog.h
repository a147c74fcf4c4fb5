#pragma once
#include "framework/widget/AppDialog.h"
#include "framework/widget/DialogListener.h"
#include "framework/widget/ButtonWidget.h"

#include <string>

namespace Sorvan {

class Font;
class Image;

// The button a dialog uses: its face is one of three cels of one image, each
// stretched over the button as a nine-part box.
class DialogButton : public ButtonWidget {
public:
    DialogButton(int id, Image* componentImage, ButtonListener* listener);
    void Draw(Graphics* g) override;

    Image* mComponentImage;
    int mTranslateX = 1, mTranslateY = 1;
    int mTextOffsetX = 0, mTextOffsetY = 0;
};

// The toolkit's message box: a movable panel with a header, a word-wrapped
// body, a footer and none, one or two buttons along its bottom edge.
class Dialog : public Widget, public ButtonListener, public AppDialog {
public:
    // Unanswered. The application's dialog map speaks of -1 for the same state and converts on its side.
    static constexpr int NO_RESULT = 2147483647;
    enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
    enum { BUTTONS_NONE = 0, BUTTONS_YES_NO = 1, BUTTONS_OK_CANCEL = 2, BUTTONS_FOOTER = 3 };
    enum {
        COLOR_HEADER,
        COLOR_LINES,
        COLOR_FOOTER,
        COLOR_BUTTON_TEXT,
        COLOR_BUTTON_TEXT_HILITE,
        COLOR_BKG,
        COLOR_OUTLINE
    };

    Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
           const std::wstring& header, const std::wstring& lines, const std::wstring& footer, int buttonMode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() { return mIsModal; }
    virtual int WaitForResult(bool autoKill = true);

    void Draw(Graphics* g) override;
    using Widget::SetColor;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;

    // What the application's dialog map asks of a dialog; results cross as -1 for "none yet".
    Widget* GetDialogWidget() override { return this; }
    int GetDialogId() const override { return mId; }
    bool IsDialogModal() const override { return mIsModal; }
    int GetDialogResult() const override { return mResult == NO_RESULT ? -1 : mResult; }
    void SetDialogResult(int result) override { mResult = result == -1 ? NO_RESULT : result; }
    int GetDialogWidth() const override { return mWidth; }
    int GetDialogPreferredHeight(int width) override { return GetPreferredHeight(width); }
    void ResizeDialog(int x, int y, int width, int height) override { Resize(x, y, width, height); }
    void AddToWidgetManager(WidgetManager* manager) override;
    void RemoveFromParent() override;
    void ClearDialogListener() override { mDialogListener = nullptr; }

    DialogListener* mDialogListener;
    Image* mComponentImage;
    DialogButton* mYesButton = nullptr;
    DialogButton* mNoButton = nullptr;
    std::wstring mDialogHeader;
    std::wstring mDialogFooter;
    std::wstring mDialogLines;
    int mButtonMode;
    Font* mHeaderFont = nullptr;
    Font* mLinesFont = nullptr;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    Insets mContentInsets;
    Insets mBackgroundInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0, mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = NO_RESULT;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

private:
    void EnsureFonts();
    int LinesLineSpacing();
};

} // namespace Sorvan
