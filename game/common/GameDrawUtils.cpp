#include "game/common/GameDrawUtils.h"

#include "framework/core/MersenneTwister.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"

namespace Sorvan {

float RandSigned() {
    return static_cast<float>(Rand() % 1000000 - 500000) / 500000.0f;
}

namespace {

// A name of at least six characters ending in "__MOD" (so "__MOD" alone is a base layer's name).
bool IsModName(const std::string& name) {
    static const std::string kMod = "__MOD";
    return name.size() > kMod.size() && name.compare(name.size() - kMod.size(), kMod.size(), kMod) == 0;
}

} // namespace

void SetFontLayerColor(ImageFont* font, const std::string& layerName, const Color& color) {
    if (!font) return;
    font->Prepare();
    std::string name = StringToUpperCopy(layerName);
    std::string mod = name + "__MOD";
    for (ActiveFontLayer& active : font->mActiveLayerList) {
        if (!active.mBaseFontLayer) continue;
        std::string n = StringToUpperCopy(active.mBaseFontLayer->mLayerName);
        if (n == name || n == mod) active.mBaseFontLayer->mColorMult = color;
    }
}

int CountFontBaseLayers(ImageFont* font) {
    if (!font || !font->mFontData) return 0;
    int n = 0;
    for (const FontLayer& layer : font->mFontData->mFontLayerList)
        if (!IsModName(layer.mLayerName)) ++n;
    return n;
}

void SetFontLayerColorByIndex(ImageFont* font, int index, const Color& color) {
    if (!font || !font->mFontData) return;
    auto& layers = font->mFontData->mFontLayerList;
    int n = 0;
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        if (IsModName(it->mLayerName)) continue;
        if (n++ != index) continue;
        it->mColorMult = color;
        auto next = std::next(it);
        if (next != layers.end() && next->mLayerName == it->mLayerName + "__MOD") next->mColorMult = color;
        return;
    }
}

GraphicsRecorder* gGraphicsRecorder = nullptr;

GraphicsRecorder* GetGraphicsRecorder() {
    static GraphicsRecorder direct;
    return gGraphicsRecorder ? gGraphicsRecorder : &direct;
}

void DrawImageScaledRotated(Graphics* g, const Rect& src, float cx, float cy, float sx, float sy,
                            double angle, MemoryImage* image) {
    if (!image) return;
    GraphicsRecorder* rec = GetGraphicsRecorder();
    if (angle != 0) {
        Transform t;
        if (sx != 1 || sy != 1) t.Scale(sx, sy);
        t.RotateRad(static_cast<float>(angle));
        rec->DrawImageTransformEx(src, false, t, g, image, cx, cy);
        return;
    }
    int w = static_cast<int>(static_cast<float>(image->GetCelWidth()) * sx);
    int h = static_cast<int>(static_cast<float>(image->GetCelHeight()) * sy);
    int x0 = static_cast<int>(cx - static_cast<float>(w / 2));
    int y0 = static_cast<int>(cy - static_cast<float>(h / 2));
    if (sx != 1 || sy != 1)
        rec->DrawImageDestSrc(g, src, image, Rect(x0, y0, w, h));
    else
        rec->DrawImageSrc(g, src, image, x0, y0);
}

void DrawWholeImageScaledRotated(MemoryImage* image, Graphics* g, float cx, float cy, float sx, float sy,
                                 double angle) {
    if (!image) return;
    DrawImageScaledRotated(g, Rect(0, 0, image->GetWidth(), image->GetHeight()), cx, cy, sx, sy, angle,
                           image);
}

void DrawImageCenteredScaled(MemoryImage* image, Graphics* g, float cx, float cy, float sx, float sy) {
    if (!image) return;
    GraphicsRecorder* rec = GetGraphicsRecorder();
    if (sx != 1 && sy != 1) {
        Transform t;
        t.Scale(sx, sy);
        t.Translate(cx, cy);
        rec->DrawImageTransformF(image, g, t, 0, 0);
        return;
    }
    float w = sx * static_cast<float>(image->GetWidth());
    float h = sy * static_cast<float>(image->GetHeight());
    float x0 = cx - w / 2, y0 = cy - h / 2;
    if (sx != 1 || sy != 1) {
        rec->DrawImageStretched(image, g, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(w),
                                static_cast<int>(h));
    } else if ((x0 == static_cast<float>(static_cast<int>(x0)) &&
                y0 == static_cast<float>(static_cast<int>(y0))) ||
               !g->Get3D()) {
        rec->DrawImage(image, g, static_cast<int>(x0), static_cast<int>(y0));
    } else {
        rec->DrawImageF(image, g, x0, y0);
    }
}

void ScaleGraphicsAbout(Graphics* g, float sx, float sy, float cx, float cy) {
    if (Graphics3D* g3 = g->Get3D()) {
        float ox = g->mTransX + cx, oy = g->mTransY + cy;
        Matrix3 m;
        m.Translate(-ox, -oy);
        m.Scale(sx, sy);
        m.Translate(ox, oy);
        g3->PushTransform(m);
        return;
    }
    g->PushState();
    g->SetScale(sx, sy, cx, cy);
}

void PopGraphicsScale(Graphics* g) {
    if (Graphics3D* g3 = g->Get3D())
        g3->PopTransform();
    else
        g->PopState();
}

Color ColorLerp(const Color& a, const Color& b, float t) {
    auto lerp = [t](int x, int y) {
        return static_cast<int>(static_cast<float>(y - x) * t + static_cast<float>(x));
    };
    return Color(lerp(a.mRed, b.mRed), lerp(a.mGreen, b.mGreen), lerp(a.mBlue, b.mBlue),
                 lerp(a.mAlpha, b.mAlpha));
}

std::wstring TruncateWithEllipsis(Graphics* g, const std::wstring& text, int maxWidth) {
    Font* font = g->GetFont();
    if (!font || font->StringWidth(text) <= maxWidth) return text;
    std::wstring s = text;
    while (!s.empty() && font->StringWidth(s + L"...") > maxWidth)
        s.pop_back();
    return s + L"...";
}

} // namespace Sorvan
