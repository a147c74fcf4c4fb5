#include "framework/graphics/Graphics.h"

#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RenderDevice3D.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Sorvan {

namespace {
Image* SharedEmptyImage() {
    static Image empty;
    return &empty;
}
} // namespace

Graphics::Graphics(Image* destination) {
    mDestImage = destination ? destination : SharedEmptyImage();
    mClipRect = mDrawClip = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    InitDevice(nullptr);
}

bool Graphics::DrawsIntoEmptyImage() const {
    return mDestImage == SharedEmptyImage();
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other) {
    InitDevice(&other);
}

Graphics::~Graphics() {
    delete mGraphics3D;
    if (mDevice) mDevice->DeleteContext(&mContext);
}

void Graphics::InitDevice(const Graphics* source) {
    NullRenderDevice* null = NullRenderDevice::Instance();
    delete mGraphics3D;
    mGraphics3D = nullptr;
    mIs3D = false;
    RenderDevice3D* dev3D = GetGraphicsHost() ? GetGraphicsHost()->Get3DDevice() : nullptr;
    if (dev3D) {
        DeviceContext zero = 0;
        DeviceContext ctx = 0;
        dev3D->CreateContext(&ctx, mDestImage, source ? &source->mContext : &zero);
        if (ctx) {
            mDevice = dev3D;
            mContext = ctx;
            mGraphics3D = new Graphics3D(this, dev3D, ctx);
            mIs3D = true;
            return;
        }
    }
    MemoryImage* mem = mDestImage->AsMemoryImage();
    mDevice = mem ? static_cast<RenderDevice*>(mem) : static_cast<RenderDevice*>(null);
    DeviceContext zero = 0;
    mContext = 0;
    mDevice->CreateContext(&mContext, mDestImage, &zero);
}

void Graphics::PushState() {
    mStateStack.push_back(static_cast<const GraphicsState&>(*this));
    MakeCurrent();
    mDevice->PushState();
}

void Graphics::PopState() {
    if (!mStateStack.empty()) {
        static_cast<GraphicsState&>(*this) = std::move(mStateStack.back());
        mStateStack.pop_back();
    }
    MakeCurrent();
    mDevice->PopState();
}

void Graphics::Translate(int dx, int dy) {
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

void Graphics::TranslateF(float dx, float dy) {
    mTransX += dx;
    mTransY += dy;
}

void Graphics::SetScale(float sx, float sy, float originX, float originY) {
    mScaleX = sx;
    mScaleY = sy;
    mScaleOrigX = mTransX + originX;
    mScaleOrigY = mTransY + originY;
}

void Graphics::SetClipRect(int x, int y, int w, int h) {
    mDrawClip =
        Rect::Intersection(Rect(TX(x), TY(y), w, h), Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight));
    ApplyWriteLimit();
}

void Graphics::ClipRect(int x, int y, int w, int h) {
    // A clip narrowed by hand (mClipRect written directly) is narrowed further from where it stands.
    if (!mWriteLimited) mDrawClip = mClipRect;
    mDrawClip = Rect::Intersection(Rect(TX(x), TY(y), w, h), mDrawClip);
    ApplyWriteLimit();
}

void Graphics::ClearClipRect() {
    mDrawClip = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    ApplyWriteLimit();
}

void Graphics::SetWriteLimit(const Rect& area) {
    const Rect whole(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    if (!mWriteLimited) mDrawClip = mClipRect;
    mWriteLimit = Rect::Intersection(area, whole);
    // An area that holds the whole destination limits nothing.
    mWriteLimited = mWriteLimit != whole;
    ApplyWriteLimit();
}

void Graphics::ApplyWriteLimit() {
    mClipRect = mWriteLimited ? Rect::Intersection(mDrawClip, mWriteLimit) : mDrawClip;
}

void Graphics::SetColor(const Color& color) {
    mColor = color;
    UpdateFinalColor();
}

void Graphics::UpdateFinalColor() {
    if (mColorMultStack.empty()) {
        mFinalColor = mColor;
        return;
    }
    const Color& t = mColorMultStack.back();
    auto mul = [](int c, int m) { return std::min(255, c * m / 255); };
    mFinalColor = Color(mul(mColor.mRed, t.mRed), mul(mColor.mGreen, t.mGreen), mul(mColor.mBlue, t.mBlue),
                        mul(mColor.mAlpha, t.mAlpha));
}

void Graphics::PushColorMult() {
    mColorMultStack.push_back(mFinalColor);
    UpdateFinalColor();
}

void Graphics::PopColorMult() {
    if (!mColorMultStack.empty()) mColorMultStack.pop_back();
    UpdateFinalColor();
}

Color Graphics::GetImageColor() const {
    if (mColorMultStack.empty()) return mColorizeImages ? mColor : Color::White;
    return mColorizeImages ? mFinalColor : mColorMultStack.back();
}

void Graphics::FillRect(int x, int y, int w, int h) {
    if (mFinalColor.mAlpha == 0) return;
    MakeCurrent();
    mDevice->FillRect(Rect::Intersection(Rect(TX(x), TY(y), w, h), mClipRect), mFinalColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
    if (mFinalColor.mAlpha == 0) return;
    int X = TX(x), Y = TY(y);
    Rect outline(X, Y, w + 1, h + 1);
    if (Rect::Intersection(outline, mClipRect) == outline) {
        MakeCurrent();
        mDevice->DrawRect(Rect(X, Y, w, h), mFinalColor, mDrawMode);
        return;
    }
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    double left = mClipRect.mX, right = mClipRect.mX + mClipRect.mWidth - 1;
    double top = mClipRect.mY, bottom = mClipRect.mY + mClipRect.mHeight - 1;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (left > x2) return false;
        y1 = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
        x1 = left;
    }
    if (x2 >= left + mClipRect.mWidth) {
        if (x1 >= left + mClipRect.mWidth) return false;
        y2 = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
        x2 = right;
    }
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (top > y2) return false;
        x1 = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
        y1 = top;
    }
    if (y2 >= top + mClipRect.mHeight) {
        if (y1 >= top + mClipRect.mHeight) return false;
        x2 = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
        y2 = bottom;
    }
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    double X1 = x1 + static_cast<double>(mTransX), Y1 = y1 + static_cast<double>(mTransY);
    double X2 = x2 + static_cast<double>(mTransX), Y2 = y2 + static_cast<double>(mTransY);
    if (!ClipLine(X1, Y1, X2, Y2)) return;
    MakeCurrent();
    mDevice->DrawLine(X1, Y1, X2, Y2, mFinalColor, mDrawMode, false);
}

void Graphics::FillPolygon(const Point vertices[3], bool convex) {
    MakeCurrent();
    if (convex && mDevice->CanFillPoly()) {
        mDevice->FillPoly(vertices, 3, &mClipRect, mFinalColor, mDrawMode, static_cast<int>(mTransX),
                          static_cast<int>(mTransY));
        return;
    }
    const int n = 3;
    const float tx = mTransX, ty = mTransY;
    int left = mClipRect.mX, right = mClipRect.mX + mClipRect.mWidth - 1;
    int top = mClipRect.mY, bottom = mClipRect.mY + mClipRect.mHeight - 1;
    int order[n];
    std::iota(order, order + n, 0);
    for (int a = 1; a < n; ++a)
        for (int b = a; b > 0 && vertices[order[b]].mY < vertices[order[b - 1]].mY; --b)
            std::swap(order[b], order[b - 1]);
    auto vy = [&](int i) { return static_cast<float>(vertices[i].mY); };
    auto vx = [&](int i) { return static_cast<float>(vertices[i].mX); };
    int r0 = std::max(top, static_cast<int>(std::ceil(vy(order[0]) - 0.5f + ty)));
    int r1 = std::min(bottom, static_cast<int>(std::floor(vy(order[n - 1]) - 0.5f + ty)));
    struct Edge {
        float x, dx;
        int i; // index of the edge's first vertex: the edge runs from i to i + 1 (wrapping)
    };
    Edge active[n];
    int nActive = 0;
    static thread_local Span spans[kMaxSpans];
    int nSpans = 0;
    int next = 0;
    auto removeEdge = [&](int i) {
        for (int j = 0; j < nActive; ++j)
            if (active[j].i == i) {
                active[j] = active[--nActive];
                return;
            }
    };
    auto addEdge = [&](int i, float r) {
        int j = (i + 1) % n;
        int up = vertices[i].mY < vertices[j].mY ? i : j, lo = up == i ? j : i;
        float dx = (vx(lo) - vx(up)) / (vy(lo) - vy(up));
        active[nActive++] = Edge{dx * (r + 0.5f - vy(up) - ty) + vx(up) + tx, dx, i};
    };
    for (int r = r0; r <= r1; ++r) {
        while (next < n && vy(order[next]) + ty <= r + 0.5f) {
            int i = order[next];
            int prev = (i - 1 + n) % n, nxt = (i + 1) % n;
            // Edge to the previous vertex is (prev, i); edge to the next is (i, nxt).
            if (vy(prev) + ty <= r - 0.5f)
                removeEdge(prev);
            else if (vy(prev) + ty > r + 0.5f)
                addEdge(prev, static_cast<float>(r));
            if (vy(nxt) + ty <= r - 0.5f)
                removeEdge(i);
            else if (vy(nxt) + ty > r + 0.5f)
                addEdge(i, static_cast<float>(r));
            ++next;
        }
        for (int a = 1; a < nActive; ++a)
            for (int b = a; b > 0 && active[b].x < active[b - 1].x; --b)
                std::swap(active[b], active[b - 1]);
        for (int j = 0; j + 1 < nActive; j += 2) {
            int sl = std::max(left, static_cast<int>(std::ceil(active[j].x - 0.5f)));
            int sr = std::min(right, static_cast<int>(std::floor(active[j + 1].x - 0.5f)));
            if (sr >= sl && nSpans < kMaxSpans) spans[nSpans++] = Span{r, sl, sr - sl + 1};
            active[j].x += active[j].dx;
            active[j + 1].x += active[j + 1].dx;
        }
    }
    mDevice->FillScanLines(spans, nSpans, mFinalColor, mDrawMode);
}

} // namespace Sorvan
