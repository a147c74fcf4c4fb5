#include "framework/widget/Slider.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widget/WidgetHost.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>

namespace Sorvan {

// The pictures are those the application holds when the slider is made.
Slider::Slider(int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(GetAppStockImage(StockImage::SliderBar)),
      mThumbImage(GetAppStockImage(StockImage::SliderHandle)) {}

void Slider::SetValue(double value) {
    mVal = std::clamp(value, 0.0, 1.0);
    MarkDirtyFull();
}

int Slider::ThumbPos() {
    if (mHorizontal) {
        int tw = mThumbImage ? mThumbImage->GetCelWidth() : 0;
        return static_cast<int>((mWidth - tw) * mVal);
    }
    int th = mThumbImage ? mThumbImage->GetCelHeight() : 0;
    return static_cast<int>((mHeight - th) * mVal);
}

bool Slider::OnThumb(int x, int y) {
    const int p = ThumbPos();
    const int tw = mThumbImage ? mThumbImage->GetCelWidth() : 0;
    const int th = mThumbImage ? mThumbImage->GetCelHeight() : 0;
    return mHorizontal ? (x >= p && x < p + tw) : (y >= p && y < p + th);
}

void Slider::Draw(Graphics* g) {
    if (mTrackImage) {
        if (mHorizontal) {
            const int a = mTrackImage->GetWidth() / 3, b = mTrackImage->GetHeight();
            const int y0 = (mHeight - b) / 2;
            g->DrawImageSrc(Rect(0, 0, a, b), mTrackImage, 0, y0);
            g->PushState();
            g->ClipRect(a, y0, mWidth - 2 * a, b);
            const int copies = a > 0 ? (mWidth - a - 1) / a : 0;
            for (int i = 0; i < copies; ++i)
                g->DrawImageSrc(Rect(a, 0, a, b), mTrackImage, a + i * a, y0);
            g->PopState();
            g->DrawImageSrc(Rect(2 * a, 0, a, b), mTrackImage, mWidth - a, y0);
        } else {
            const int a = mTrackImage->GetWidth(), b = mTrackImage->GetHeight() / 3;
            g->DrawImageSrc(Rect(0, 0, a, b), mTrackImage, 0, 0);
            g->PushState();
            g->ClipRect(0, b, a, mHeight - 2 * b);
            const int copies = b > 0 ? (mHeight - b - 1) / b : 0;
            for (int i = 0; i < copies; ++i)
                g->DrawImageSrc(Rect(0, b, a, b), mTrackImage, 0, b + i * b);
            g->PopState();
            g->DrawImageSrc(Rect(0, 2 * b, a, b), mTrackImage, 0, mHeight - b);
        }
    }
    if (!mThumbImage) return;
    const int p = ThumbPos();
    if (mHorizontal)
        g->DrawImage(mThumbImage, p, (mHeight - mThumbImage->GetCelHeight()) / 2);
    else
        g->DrawImage(mThumbImage, (mWidth - mThumbImage->GetCelWidth()) / 2, p);
}

void Slider::MouseDown(int x, int y, int, int) {
    if (OnThumb(x, y)) {
        SetAppCursorKind(mWidgetManager, 2);
        mDragging = true;
        if (mHorizontal)
            mRelX = x - ThumbPos();
        else
            mRelY = y - ThumbPos();
    } else if (mHorizontal) {
        SetValue(mWidth > 0 ? static_cast<double>(x) / mWidth : 0.0);
    } else {
        SetValue(mHeight > 0 ? static_cast<double>(y) / mHeight : 0.0);
    }
}

void Slider::MouseDrag(int x, int y) {
    if (!mDragging) return;
    const double old = mVal;
    double v;
    if (mHorizontal) {
        const int span = mWidth - (mThumbImage ? mThumbImage->GetCelWidth() : 0);
        v = span > 0 ? static_cast<double>(x - mRelX) / span : 0.0;
    } else {
        const int span = mHeight - (mThumbImage ? mThumbImage->GetCelHeight() : 0);
        v = span > 0 ? static_cast<double>(y - mRelY) / span : 0.0;
    }
    mVal = std::clamp(v, 0.0, 1.0);
    if (mVal != old) {
        if (mListener) mListener->SliderValueChanged(mId, mVal);
        MarkDirtyFull();
    }
}

void Slider::MouseUp(int, int) {
    mDragging = false;
    SetAppCursorKind(mWidgetManager, 0);
    if (mListener) {
        mListener->SliderValueChanged(mId, mVal);
        mListener->SliderReleased(mId, mVal);
    }
}

void Slider::MouseMove(int x, int y) {
    SetAppCursorKind(mWidgetManager, OnThumb(x, y) ? 2 : 0);
}

void Slider::MouseLeave() {
    if (!mDragging) SetAppCursorKind(mWidgetManager, 0);
}

} // namespace Sorvan
