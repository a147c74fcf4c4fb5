#include "game/app/UnderDialogWidget.h"

#include "framework/display/DDInterface.h"
#include "framework/display/RenderEffect.h"
#include "framework/display/RenderEffectPass.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <climits>
#include <cmath>

namespace Sorvan {

namespace {

// A drift term: the product is rounded to single precision before the sine is taken.
float Drift(double amplitude, double speed, int n) {
    return static_cast<float>(amplitude * std::sin(static_cast<float>(speed * n)));
}

} // namespace

UnderDialogWidget::UnderDialogWidget() {
    mMouseVisible = false;
    mClip = false;
    mDirty = true;
    // What lies under the dim shows through it: it is drawn again under every redraw of the dim.
    mHasAlpha = true;
}

UnderDialogWidget::~UnderDialogWidget() {
    delete mImageA;
    delete mImageB;
}

Point UnderDialogWidget::WorkImageSize(int artRes) {
    return Point{artRes * 1920 / 4800, artRes * 1200 / 4800};
}

void UnderDialogWidget::MakeImages() {
    DDInterface* display = gQuor3App ? gQuor3App->mDDInterface : nullptr;
    if (!display) return;
    const Point size = WorkImageSize(GetArtRes());
    for (DDImage** image : {&mImageA, &mImageB}) {
        delete *image;
        *image = DDImage::DDImageForDisplay(display);
        (*image)->mFlags |= 0x10; // a render target
        (*image)->Create(size.mX, size.mY);
        (*image)->PrepareTexture();
    }
}

std::array<float, 4> UnderDialogWidget::GrayParams(float fade, int n) {
    return {static_cast<float>(TWEAK_DOUBLE(1, 0.75) * fade),
            static_cast<float>(std::cos(static_cast<float>(TWEAK_DOUBLE(2, 0.1) * n))),
            static_cast<float>(std::sin(static_cast<float>(TWEAK_DOUBLE(3, 0.12) * n))),
            static_cast<float>(std::cos(static_cast<float>(TWEAK_DOUBLE(4, 0.1) * n)))};
}

std::array<float, 4> UnderDialogWidget::BlurParams(int pass, int n) {
    switch (pass) {
    case 0:
        return {static_cast<float>(TWEAK_DOUBLE(5, 1.0)),
                Drift(TWEAK_DOUBLE(6, -0.0059), TWEAK_DOUBLE(7, 0.0024), n),
                Drift(TWEAK_DOUBLE(8, 0.0032), TWEAK_DOUBLE(9, 0.0022), n),
                Drift(TWEAK_DOUBLE(10, -0.0051), TWEAK_DOUBLE(11, 0.0018), n)};
    case 1:
        return {static_cast<float>(TWEAK_DOUBLE(12, 1.0)),
                Drift(TWEAK_DOUBLE(13, 0.0034), TWEAK_DOUBLE(14, 0.0016), n),
                Drift(TWEAK_DOUBLE(15, -0.0056), TWEAK_DOUBLE(16, 0.0028), n),
                Drift(TWEAK_DOUBLE(17, -0.0031), TWEAK_DOUBLE(18, 0.0023), n)};
    default:
        return {static_cast<float>(TWEAK_DOUBLE(19, 1.0)),
                Drift(TWEAK_DOUBLE(20, -0.002), TWEAK_DOUBLE(21, 0.0019), n),
                Drift(TWEAK_DOUBLE(22, 0.003), TWEAK_DOUBLE(23, 0.0023), n),
                Drift(TWEAK_DOUBLE(24, -0.0052), TWEAK_DOUBLE(25, 0.0022), n)};
    }
}

void UnderDialogWidget::Update() {
    Widget::Update();
    if (gQuor3App && gQuor3App->mUnderDialogFade > 0 && gQuor3App->mHasFocus) MarkDirty();
}

void UnderDialogWidget::DrawDim(Graphics* g, float fade, const Rect& screen) {
    g->SetColor(Color(0, 0, 0, static_cast<int>(TWEAK_DOUBLE(26, 160) * fade)));
    g->FillRectR(screen);
}

void UnderDialogWidget::Draw(Graphics* g) {
    if (mWidgetManager) mWidgetManager->FlushOverlays(INT_MAX);
    const float fade = gQuor3App ? gQuor3App->mUnderDialogFade : 0.0f;
    Rect screen(0, 0, mWidth, mHeight);
    if (gQuor3App) {
        const WinRect& bounds = gQuor3App->mScreenBounds;
        screen = bounds != WinRect{} ? Rect(bounds.left, bounds.top, bounds.Width(), bounds.Height())
                                     : Rect(0, 0, gQuor3App->mWidth, gQuor3App->mHeight);
    }
    Graphics3D* g3d = g->Get3D();
    DDInterface* display = gQuor3App ? gQuor3App->mDDInterface : nullptr;
    // A device without the effects dims in 2-D as well; so does one whose effects have no technique
    // (the content's placeholders), which would only copy the screen undimmed.
    auto usable = [](RenderEffect* effect) {
        return effect && !effect->GetTechniqueName().empty() ? effect : nullptr;
    };
    RenderEffect* gray = g3d && display && g3d->SupportsTextureFormat4444()
                             ? usable(g3d->GetEffect(EFFECT_GRAYSCALE))
                             : nullptr;
    RenderEffect* blur = gray ? usable(g3d->GetEffect(EFFECT_UNDER_DIALOG)) : nullptr;
    Image* screenImage = mWidgetManager && mWidgetManager->mScreenImage ? mWidgetManager->mScreenImage
                         : display                                      ? display->GetScreenImage()
                                                                        : nullptr;
    if (!(gray && blur && screenImage)) {
        DrawDim(g, fade, screen);
        return;
    }
    DrawBlur(g, fade, screen, screenImage, gray, blur);
}

void UnderDialogWidget::DrawBlur(Graphics* g, float fade, const Rect& screen, Image* screenImage,
                                 RenderEffect* gray, RenderEffect* blur) {
    if (!mImageA || !mImageB) MakeImages();
    if (!mImageA || !mImageB) return DrawDim(g, fade, screen);
    const int n = mUpdateCnt;
    const int w = screen.mWidth, h = screen.mHeight;
    {
        Graphics target(mImageA);
        const std::array<float, 4> params = GrayParams(fade, n);
        RenderEffectPass::SetVector(gray, "Params", params.data(), 4);
        for (RenderEffectPass pass(gray, &target); pass.mPass < pass.mPassCount; pass.NextPass()) {
            target.DrawImageStretched(screenImage, 0, 0, w / 4, h / 4);
            // The four columns right of the copy repeat the screen's right edge.
            target.DrawImageDestSrc(Rect(w / 4, 0, 4, h / 4), screenImage, Rect(w - 1, 0, 1, h));
        }
    }
    DDImage* source = mImageA;
    DDImage* dest = mImageB;
    for (int step = 0; step < 3; ++step) {
        Graphics target(dest);
        const std::array<float, 4> params = BlurParams(step, n);
        RenderEffectPass::SetVector(blur, "Params", params.data(), 4);
        const double angle = step == 1 ? -0.000001 : 0.000001;
        for (RenderEffectPass pass(blur, &target); pass.mPass < pass.mPassCount; pass.NextPass())
            target.DrawImageRotated(0, 0, angle, source);
        std::swap(source, dest);
    }
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, static_cast<int>(fade * 255)));
    g->DrawImageDestSrc(screen, mImageB, Rect(0, 0, w / 4, h / 4));
    g->SetColorizeImages(false);
}

} // namespace Sorvan
