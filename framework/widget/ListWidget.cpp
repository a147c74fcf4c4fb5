#include "framework/widget/ListWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>

namespace Sorvan {

ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListListener(listener), mItemHeight(font ? FontHeight(font) : -1) {
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};
    SetColors(kColors, 6);
}

ListWidget* ListWidget::TopList() {
    ListWidget* l = this;
    while (l->mParentList)
        l = l->mParentList;
    return l;
}

int ListWidget::RowHeight() {
    return mItemHeight != -1 ? mItemHeight : FontHeight(mFont);
}

std::wstring ListWidget::GetSortKey(int index) {
    std::wstring key = ValidIndex(index) ? mLines[index] : std::wstring();
    while (static_cast<int>(key.size()) < mMaxNumericPlaces)
        key.insert(key.begin(), L'0');
    if (mChildList) {
        std::wstring child = mChildList->GetSortKey(index);
        key = mSortFromChild ? child + key : key + child;
    }
    return key;
}

void ListWidget::Sort(bool ascending) {
    const int n = GetLineCount();
    std::vector<std::wstring> keys(n);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        keys[i] = GetSortKey(i);
        order[i] = i;
    }
    for (int end = n - 1; end > 0; --end)
        for (int i = 0; i < end; ++i) {
            bool swap = ascending ? keys[i] > keys[i + 1] : keys[i] < keys[i + 1];
            if (swap) {
                std::swap(keys[i], keys[i + 1]);
                std::swap(order[i], order[i + 1]);
            }
        }
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        std::vector<std::wstring> lines;
        std::vector<Color> colors;
        for (int i : order) {
            if (i < static_cast<int>(l->mLines.size())) lines.push_back(l->mLines[i]);
            if (i < static_cast<int>(l->mLineColors.size())) colors.push_back(l->mLineColors[i]);
        }
        l->mLines = std::move(lines);
        l->mLineColors = std::move(colors);
        l->MarkDirty();
    }
}

std::wstring ListWidget::GetStringAt(int index) {
    return ValidIndex(index) ? mLines[index] : std::wstring();
}

int ListWidget::AddLine(const std::wstring& line, bool alphabetical) {
    int pos = GetLineCount();
    if (alphabetical)
        for (int i = 0; i < GetLineCount(); ++i)
            if (mLines[i] > line) {
                pos = i;
                break;
            }
    const Color color = GetColor(COLOR_TEXT);
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        // Columns shorter than this one get the row at their end.
        size_t at = std::min<size_t>(pos, l->mLines.size());
        l->mLines.insert(l->mLines.begin() + at, l == this ? line : std::wstring(L"-"));
        size_t catAt = std::min<size_t>(pos, l->mLineColors.size());
        l->mLineColors.insert(l->mLineColors.begin() + catAt, color);
        l->MarkDirty();
    }
    return pos;
}

void ListWidget::SetLine(int index, const std::wstring& line) {
    if (!ValidIndex(index)) return;
    mLines[index] = line;
    MarkDirty();
}

int ListWidget::GetLineIdx(const std::wstring& line) {
    for (int i = 0; i < GetLineCount(); ++i)
        if (mLines[i] == line) return i;
    return -1;
}

void ListWidget::SetColor(const std::wstring& line, const Color& color) {
    SetLineColor(GetLineIdx(line), color);
}

void ListWidget::SetLineColor(int index, const Color& color) {
    if (!ValidIndex(index)) return;
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        if (index < static_cast<int>(l->mLineColors.size())) l->mLineColors[index] = color;
        l->MarkDirty();
    }
}

void ListWidget::RemoveLine(int index) {
    if (!ValidIndex(index)) return;
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        if (index < static_cast<int>(l->mLines.size())) l->mLines.erase(l->mLines.begin() + index);
        if (index < static_cast<int>(l->mLineColors.size()))
            l->mLineColors.erase(l->mLineColors.begin() + index);
        l->MarkDirty();
    }
}

void ListWidget::RemoveAll() {
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        l->mLines.clear();
        l->mLineColors.clear();
        l->mHiliteIdx = -1;
        l->mSelectIdx = -1;
        l->MarkDirty();
    }
}

int ListWidget::GetOptimalWidth() {
    int widest = 0;
    for (const std::wstring& s : mLines)
        widest = std::max(widest, FontStringWidth(mFont, s));
    return widest + 16;
}

int ListWidget::GetOptimalHeight() {
    return RowHeight() * GetLineCount() + 8;
}

void ListWidget::SetSelect(int index) {
    for (ListWidget* l = TopList(); l; l = l->mChildList) {
        l->mSelectIdx = index;
        l->MarkDirty();
    }
}

void ListWidget::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mListListener) mListListener->ListClosed(mId);
}

void ListWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const int h = RowHeight();
    mPageSize = (h > 0 && h + 8 < mHeight) ? static_cast<double>(mHeight - 8) / h : 1.0;
}

void ListWidget::Draw(Graphics* g) {
    const int h = RowHeight();
    const int textOffset = mItemHeight != -1 ? (mItemHeight - FontHeight(mFont)) / 2 : 0;
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    g->PushState();
    g->ClipRect(4, 4, mWidth - 8, mHeight - 8);
    g->SetFont(mFont);
    const int first = static_cast<int>(mPosition);
    const int last = std::min(static_cast<int>(mPageSize) + first + 1, GetLineCount() - 1);
    for (int i = std::max(first, 0); i <= last; ++i) {
        const int y = static_cast<int>((i - mPosition) * h) + 4;
        if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
            g->PushState();
            g->ClipRect(0, 4, mWidth, mHeight - 8);
            if (mSelectImage) {
                g->SetColor(Color(255, 255, 255));
                g->DrawImageBox(mSelectImage, Rect(4, y, mWidth - 8, h));
            } else {
                g->SetColor(GetColor(COLOR_SELECT));
                g->FillRect(0, y, mWidth, h);
            }
            g->PopState();
        }
        if (i == mHiliteIdx)
            g->SetColor(GetColor(COLOR_HILITE));
        else if (i == mSelectIdx && mColors.size() >= 6)
            g->SetColor(GetColor(COLOR_SELECT_TEXT));
        else
            g->SetColor(i < static_cast<int>(mLineColors.size()) ? mLineColors[i] : GetColor(COLOR_TEXT));
        const int tw = FontStringWidth(mFont, mLines[i]);
        const int x = mJustify == 0 ? mIndentX : (mJustify == 1 ? (mWidth - tw) / 2 : mWidth - mIndentX - tw);
        DrawText(g, mLines[i], x, FontAscent(mFont) + y + textOffset);
    }
    g->PopState();
    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

void ListWidget::SetHilite(int index) {
    if (mHiliteIdx != index) {
        const int old = mHiliteIdx;
        mHiliteIdx = index;
        if (mListListener) mListListener->ListHiliteChanged(mId, old, index);
    }
    MarkDirty();
}

void ListWidget::MouseMove(int, int y) {
    const int h = RowHeight();
    int row = h > 0 ? static_cast<int>((y - 4) / static_cast<double>(h) + mPosition) : -1;
    if (row < 0 || row >= GetLineCount()) row = -1;
    if (row != mHiliteIdx) {
        for (ListWidget* l = TopList(); l; l = l->mChildList)
            l->SetHilite(row);
        SetAppCursorKind(mWidgetManager, (mHiliteIdx != -1 && mDoFingerWhenHilited) ? 1 : 0);
    }
}

void ListWidget::MouseDown(int, int, int, int clickCount) {
    if (mHiliteIdx != -1 && mListListener) mListListener->ListClicked(mId, mHiliteIdx, clickCount);
}

void ListWidget::MouseLeave() {
    for (ListWidget* l = TopList(); l; l = l->mChildList)
        l->SetHilite(-1);
    SetAppCursorKind(mWidgetManager, 0);
}

void ListWidget::OrderInManagerChanged() {
    if (mChildList && mParent) mParent->PutInfront(mChildList, this);
}

void ListWidget::ScrollPosition(int id, double position) {
    if (mChildList) mChildList->ScrollPosition(id, position);
    mPosition = position;
    MarkDirty();
}

} // namespace Sorvan
