#pragma once
#include "framework/widget/ListListener.h"
#include "framework/widget/ScrollListener.h"
#include "framework/widget/Widget.h"

#include <string>
#include <vector>

namespace Sorvan {

class Font;
class Image;

// Rows of text with a hilited and a selected row. Lists linked through
// mParentList/mChildList form the columns of one table: every change of rows
// is applied to the whole chain so the columns stay aligned.
class ListWidget : public Widget, public ScrollListener {
public:
    enum { COLOR_BKG, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_SELECT, COLOR_SELECT_TEXT };

    ListWidget(int id, Font* font, ListListener* listener);

    virtual std::wstring GetSortKey(int index);
    virtual void Sort(bool ascending);
    virtual std::wstring GetStringAt(int index);
    virtual int AddLine(const std::wstring& line, bool alphabetical);
    virtual void SetLine(int index, const std::wstring& line);
    virtual int GetLineCount() { return static_cast<int>(mLines.size()); }
    virtual int GetLineIdx(const std::wstring& line);
    virtual void SetColor(const std::wstring& line, const Color& color);
    using Widget::SetColor;
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelect(int index);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderInManagerChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void ScrollPosition(int id, double position) override;

    int RowHeight();
    ListWidget* TopList();
    void SetHilite(int index);

    int mId;
    Font* mFont;
    int mJustify = 0;
    std::vector<std::wstring> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0;
    double mPageSize = 0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListListener;
    ListWidget* mParentList = nullptr;
    ListWidget* mChildList = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    int mItemHeight;
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;
    int mIndentX = 4;
    Image* mSelectImage = nullptr;

private:
    bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(mLines.size()); }
};

} // namespace Sorvan
