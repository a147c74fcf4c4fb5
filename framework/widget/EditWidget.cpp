#include "framework/widget/EditWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"

#include <algorithm>

namespace Sorvan {

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener) {
    static const int kColors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColors(kColors, 5);
}

EditWidget::~EditWidget() {
    FontDelete(mFont);
    for (auto& entry : mWidthCheckList)
        FontDelete(entry.first);
}

void EditWidget::SetFont(Font* font, Font* widthCheckFont) {
    FontDelete(mFont);
    mFont = FontDuplicate(font);
    for (auto& entry : mWidthCheckList)
        FontDelete(entry.first);
    mWidthCheckList.clear();
    if (widthCheckFont) mWidthCheckList.emplace_back(FontDuplicate(widthCheckFont), -1);
}

void EditWidget::SetText(const std::wstring& text, bool leftPosToZero) {
    mString = text;
    mCursorPos = static_cast<int>(mString.size());
    mHilitePos = 0;
    if (leftPosToZero)
        mLeftPos = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

std::wstring& EditWidget::GetDisplayString() {
    if (mPasswordChar == 0) return mString;
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

int EditWidget::DisplayWidth(int from, int to) {
    std::wstring& s = GetDisplayString();
    from = std::clamp(from, 0, static_cast<int>(s.size()));
    to = std::clamp(to, from, static_cast<int>(s.size()));
    return FontStringWidth(mFont, s.substr(from, to - from));
}

bool EditWidget::IsPartOfWord(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           (c >= 192 && c <= 255);
}

void EditWidget::MarkDirty() {
    if (GetColor(COLOR_BKG).mAlpha == 255)
        Widget::MarkDirty();
    else
        Widget::MarkDirtyFull();
}

void EditWidget::DeleteSelection() {
    const int start = std::min(mCursorPos, mHilitePos), end = std::max(mCursorPos, mHilitePos);
    mString = mString.substr(0, start) + mString.substr(end);
    mCursorPos = start;
    mHilitePos = -1;
}

void EditWidget::EnforceMaxPixels() {
    if (mWidthCheckList.empty()) {
        if (mMaxPixels > 0)
            while (!mString.empty() && FontStringWidth(mFont, mString) > mMaxPixels)
                mString.pop_back();
        return;
    }
    for (auto& entry : mWidthCheckList) {
        const int limit = entry.second > 0 ? entry.second : mMaxPixels;
        if (limit <= 0) continue;
        while (!mString.empty() && FontStringWidth(entry.first, mString) > limit)
            mString.pop_back();
    }
}

void EditWidget::ProcessKey(int keyCode, wchar_t ch) {
    if (keyCode == 16 || keyCode == 17) return;
    const bool shift = mWidgetManager && mWidgetManager->mKeyDown[16];
    const bool ctrl = mWidgetManager && mWidgetManager->mKeyDown[17];
    bool clearSelection = !shift;
    bool changed = false;
    if (shift && (mHilitePos == -1 || mHilitePos == mCursorPos)) mHilitePos = mCursorPos;
    const std::wstring oldString = mString;
    const int oldCursor = mCursorPos, oldHilite = mHilitePos;
    WidgetHost* host = GetWidgetHost();

    if (ch == 3 || ch == 24) {
        if (HasSelection()) {
            const int start = std::min(mCursorPos, mHilitePos), end = std::max(mCursorPos, mHilitePos);
            std::wstring part = GetDisplayString().substr(start, end - start);
            std::string narrow;
            for (wchar_t c : part)
                narrow.push_back(static_cast<char>(c & 0xFF));
            if (host) host->CopyToClipboard(narrow);
            if (ch == 3) {
                clearSelection = false;
            } else {
                DeleteSelection();
                changed = true;
            }
        }
    } else if (ch == 22) {
        std::string clip = host ? host->GetClipboardText() : std::string();
        if (!clip.empty()) {
            std::wstring taken;
            for (char c : clip) {
                wchar_t w = static_cast<wchar_t>(static_cast<unsigned char>(c));
                if (w == 13 || w == 10) break;
                if (FontCharWidth(mFont, w) > 0 && (!mEditListener || mEditListener->AllowChar(mId, w)))
                    taken.push_back(w);
            }
            if (HasSelection()) DeleteSelection();
            mString.insert(std::min<size_t>(mCursorPos, mString.size()), taken);
            mCursorPos += static_cast<int>(taken.size());
            mHilitePos = -1;
            changed = true;
        }
    } else if (ch == 26) {
        mLastModifyIdx = -1;
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        clearSelection = false;
    } else if (keyCode == 8) {
        if (!mString.empty()) {
            if (HasSelection()) {
                DeleteSelection();
                changed = true;
            } else {
                if (mCursorPos > 0) mString.erase(mCursorPos - 1, 1);
                mCursorPos--;
                mHilitePos = -1;
                if (mCursorPos != mLastModifyIdx) changed = true;
                mLastModifyIdx = mCursorPos - 1;
            }
        }
    } else if (keyCode == 46) {
        if (!mString.empty()) {
            if (HasSelection()) {
                DeleteSelection();
                changed = true;
            } else {
                if (mCursorPos < static_cast<int>(mString.size())) mString.erase(mCursorPos, 1);
                if (mCursorPos != mLastModifyIdx) changed = true;
                mLastModifyIdx = mCursorPos;
            }
        }
    } else if (keyCode == 13) {
        if (mEditListener) mEditListener->EditText(mId, mString);
    } else if (keyCode == 36) {
        mCursorPos = 0;
    } else if (keyCode == 35) {
        mCursorPos = static_cast<int>(mString.size());
    } else if (keyCode == 37) {
        if (ctrl) {
            std::wstring& s = GetDisplayString();
            while (mCursorPos > 0 && !IsPartOfWord(s[mCursorPos - 1]))
                --mCursorPos;
            while (mCursorPos > 0 && IsPartOfWord(s[mCursorPos - 1]))
                --mCursorPos;
        } else if (shift || !HasSelection()) {
            --mCursorPos;
        } else {
            mCursorPos = std::min(mCursorPos, mHilitePos);
        }
    } else if (keyCode == 39) {
        if (ctrl) {
            std::wstring& s = GetDisplayString();
            const int last = static_cast<int>(s.size()) - 1;
            while (mCursorPos < last && IsPartOfWord(s[mCursorPos + 1]))
                ++mCursorPos;
            while (mCursorPos < last && !IsPartOfWord(s[mCursorPos + 1]))
                ++mCursorPos;
        }
        if (shift || !HasSelection())
            ++mCursorPos;
        else
            mCursorPos = std::max(mCursorPos, mHilitePos);
    } else {
        const int limit = !host || host->AllowsExtendedChars() ? 255 : 127;
        if (ch >= 32 && ch <= limit && FontCharWidth(mFont, ch) > 0 &&
            (!mEditListener || mEditListener->AllowChar(mId, ch))) {
            if (HasSelection()) {
                // A replaced selection leaves the last typed place alone: the next character starts a
                // step of its own.
                DeleteSelection();
                changed = true;
            } else {
                if (mCursorPos != mLastModifyIdx + 1) changed = true;
                mLastModifyIdx = mCursorPos;
            }
            mString.insert(std::min<size_t>(mCursorPos, mString.size()), 1, ch);
            ++mCursorPos;
            mHilitePos = -1;
            FocusCursor(false);
        } else {
            clearSelection = false;
        }
    }

    if (mMaxChars != -1 && static_cast<int>(mString.size()) > mMaxChars) mString.resize(mMaxChars);
    EnforceMaxPixels();
    const int newCursor = std::clamp(mCursorPos, 0, static_cast<int>(mString.size()));
    if (newCursor != mCursorPos || mCursorPos != oldCursor) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    mCursorPos = newCursor;
    if (mHilitePos > static_cast<int>(mString.size())) mHilitePos = static_cast<int>(mString.size());
    FocusCursor(true);
    if (clearSelection || mHilitePos == mCursorPos) mHilitePos = -1;
    if (mEditListener && !mEditListener->AllowText(mId, mString)) {
        mString = oldString;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    } else if (changed) {
        mUndoString = oldString;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
}

void EditWidget::KeyDown(int key) {
    if ((key < 65 || key >= 90) && (!mEditListener || mEditListener->AllowKey(mId, key))) ProcessKey(key, 0);
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(wchar_t ch) {
    ProcessKey(0, ch);
}

void EditWidget::FocusCursor(bool bigJump) {
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(0, mLeftPos - (bigJump ? 10 : 1));
        MarkDirty();
    }
    if (!mFont) return;
    const int len = static_cast<int>(GetDisplayString().size());
    while (mWidth >= 9 && mLeftPos < len - 1 && DisplayWidth(mLeftPos, mCursorPos) >= mWidth - 8) {
        mLeftPos = std::min(len - 1, mLeftPos + (bigJump ? 10 : 1));
        MarkDirty();
    }
}

int EditWidget::GetCharAt(int x, int) {
    std::wstring& s = GetDisplayString();
    int result = 0;
    for (int i = mLeftPos; i < static_cast<int>(s.size()); ++i) {
        const int w1 = DisplayWidth(mLeftPos, i);
        const int w2 = DisplayWidth(mLeftPos, i + 1);
        if (x >= (w1 + w2) / 2 + 5) result = i + 1;
    }
    return result;
}

void EditWidget::HiliteWord() {
    std::wstring& s = GetDisplayString();
    const int len = static_cast<int>(s.size());
    if (mCursorPos < 0 || mCursorPos >= len) return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsPartOfWord(s[mHilitePos - 1]))
        --mHilitePos;
    while (mCursorPos < len - 1 && IsPartOfWord(s[mCursorPos + 1]))
        ++mCursorPos;
    if (mCursorPos < len) ++mCursorPos;
}

void EditWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    FocusCursor(false);
}

// Only the drawn caret: the system caret that input panels follow is used on Tablet PCs alone, and no
// Tablet PC is ever detected here, so that path does not exist.
void EditWidget::GotFocus() {
    Widget::GotFocus();
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::Update() {
    Widget::Update();
    if (!mHasFocus) return;
    if (++mBlinkAcc > mBlinkDelay) {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::MouseEnter() {
    SetAppCursorKind(mWidgetManager, 3);
}
void EditWidget::MouseLeave() {
    SetAppCursorKind(mWidgetManager, 0);
}

void EditWidget::MouseDown(int x, int y, int, int clickCount) {
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCount > 1) {
        mHadDoubleClick = true;
        HiliteWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int x, int y, int, int) {
    if (mHilitePos == mCursorPos) mHilitePos = -1;
    if (mHadDoubleClick) {
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        HiliteWord();
    }
    MarkDirty();
}

void EditWidget::MouseDrag(int x, int y) {
    if (mHilitePos == -1) mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::Draw(Graphics* g) {
    if (!mFont) mFont = MakeWidgetSysFont(10, 0);
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    std::wstring& s = GetDisplayString();
    const std::wstring visible = mLeftPos < static_cast<int>(s.size()) ? s.substr(mLeftPos) : std::wstring();
    const int fontHeight = FontHeight(mFont);
    const int baseline = (mHeight - fontHeight) / 2 + FontAscent(mFont);
    for (int pass = 0; pass < 2; ++pass) {
        g->PushState();
        g->SetFont(mFont);
        if (pass == 0) {
            g->ClipRect(mClipInsetX, 0, mWidth - 2 * mClipInsetX, mHeight);
            g->SetColor(GetColor(COLOR_TEXT));
        } else {
            const int start = mTextX - DisplayWidth(0, mLeftPos);
            int caretX = start + DisplayWidth(0, mCursorPos);
            const bool selection = HasSelection();
            int other = selection ? start + DisplayWidth(0, mHilitePos) : caretX + 2;
            if (!mShowingCursor) caretX += 2;
            caretX = std::clamp(caretX, 0, std::max(0, mWidth - 8));
            other = std::clamp(other, 0, std::max(0, mWidth - 8));
            const int left = std::min(caretX, other);
            g->ClipRect(left + mHiliteOffsetX + mClipInsetX, (mHeight - fontHeight) / 2,
                        std::abs(other - caretX) + (selection ? mHiliteExtraWidth : 0), fontHeight);
            if (mHasFocus || mDrawSelOverride) {
                g->SetColor(GetColor(COLOR_HILITE));
                g->FillRect(0, 0, mWidth, mHeight);
                g->SetColor(GetColor(COLOR_HILITE_TEXT));
            } else {
                g->SetColor(GetColor(COLOR_TEXT));
            }
        }
        DrawText(g, visible, mTextX, baseline);
        g->PopState();
    }
    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Sorvan
