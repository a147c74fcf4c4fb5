#pragma once
#include "framework/widget/EditListener.h"
#include "framework/widget/Widget.h"

#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class Font;

// Single-line text entry: caret, selection, word moves, clipboard, a one-step
// undo that swaps back and forth, password masking and length limits.
class EditWidget : public Widget {
public:
    enum { COLOR_BKG, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_HILITE_TEXT };

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int keyCode, wchar_t ch);
    virtual void HiliteWord();
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    virtual void SetText(const std::wstring& text, bool leftPosToZero = true);
    virtual bool IsPartOfWord(wchar_t ch);
    virtual int GetCharAt(int x, int y);
    virtual void FocusCursor(bool bigJump);

    using Widget::MarkDirty;
    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(wchar_t ch) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // The text as shown: the text itself, or one password character per character.
    std::wstring& GetDisplayString();

    int mId;
    std::wstring mString;
    std::wstring mPasswordDisplayString;
    Font* mFont = nullptr;
    int mClipInsetX = 4;
    int mTextX = 4;
    int mHiliteOffsetX = 0;
    int mHiliteExtraWidth = 0;
    std::vector<std::pair<Font*, int>> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false;
    bool mHadDoubleClick = false;
    int mCursorPos = 0;
    int mHilitePos = -1;
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    wchar_t mPasswordChar = 0;
    std::wstring mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0;

private:
    bool HasSelection() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }
    void DeleteSelection();
    void EnforceMaxPixels();
    int DisplayWidth(int from, int to);
};

} // namespace Sorvan
