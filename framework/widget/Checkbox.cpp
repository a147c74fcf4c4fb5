#include "framework/widget/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetHost.h"

namespace Sorvan {

// The pictures are those the application holds when the box is made; a later load does not reach it.
Checkbox::Checkbox(int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(GetAppStockImage(StockImage::CheckboxBlank)),
      mCheckedImage(GetAppStockImage(StockImage::CheckboxChecked)) {
    mDoFinger = true;
}

void Checkbox::SetChecked(bool checked, bool tellListener) {
    mChecked = checked;
    if (tellListener && mListener) mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::MouseDown(int, int, int, int) {
    mChecked = !mChecked;
    if (mListener) mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::Draw(Graphics* g) {
    if (mCheckedRect.mWidth == 0) {
        if (mCheckedImage && mUncheckedImage) {
            g->DrawImage(mChecked ? mCheckedImage : mUncheckedImage, 0, 0);
            return;
        }
    } else if (mUncheckedImage) {
        g->DrawImageSrc(mChecked ? mCheckedRect : mUncheckedRect, mUncheckedImage, 0, 0);
        return;
    }
    if (mCheckedImage || mUncheckedImage) return; // one image without cels: nothing to show
    g->SetColor(mOutlineColor);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(mBkgColor);
    g->FillRect(1, 1, mWidth - 2, mHeight - 2);
    if (mChecked) {
        g->SetColor(mCheckColor);
        g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
        g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
    }
}

} // namespace Sorvan
