#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/RenderDevice.h"
#include "framework/graphics/Transform.h"

#include <string>
#include <vector>

namespace Sorvan {

class Font;
class Graphics3D;

// The copyable drawing state of a Graphics.
class GraphicsState {
public:
    Image* mDestImage = nullptr;
    float mTransX = 0, mTransY = 0;
    float mScaleX = 1, mScaleY = 1;
    float mScaleOrigX = 0, mScaleOrigY = 0; // destination pixels
    Rect mClipRect; // where drawing may write: the clip as set, cut by the write limit
    // The clip as the drawing set it, before the write limit cuts it: triangles are cut here, so that a
    // part of the screen redrawn alone gives the pixels of the whole redraw.
    Rect mDrawClip;
    Rect mWriteLimit;
    bool mWriteLimited = false;
    std::vector<Color> mColorMultStack;
    Color mFinalColor; // the colour times the top multiplier
    Color mColor;
    Font* mFont = nullptr;
    int mDrawMode = 0;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mWriteColoredString = true;
    bool mLinearBlend = false;
    bool mIs3D = false;
};

// The drawing context bound to one destination image: turns each request into one device call with
// translated, clipped coordinates.
class Graphics : public GraphicsState {
public:
    enum { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1 };
    static constexpr int kMaxSpans = 8192;

    RenderDevice* mDevice = nullptr;
    DeviceContext mContext = 0;
    Graphics3D* mGraphics3D = nullptr;
    std::vector<GraphicsState> mStateStack;

    explicit Graphics(Image* destination = nullptr);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics3D* Get3D() { return mGraphics3D; }
    RenderDevice* GetDevice() { return mDevice; }
    Image* GetDestImage() { return mDestImage; }

    void PushState();
    void PopState();

    void Translate(int dx, int dy);
    void TranslateF(float dx, float dy);
    void SetScale(float sx, float sy, float originX, float originY);

    void SetClipRect(int x, int y, int w, int h);
    void SetClipRectR(const Rect& r) { SetClipRect(r.mX, r.mY, r.mWidth, r.mHeight); }
    void ClipRect(int x, int y, int w, int h);
    void ClipRectR(const Rect& r) { ClipRect(r.mX, r.mY, r.mWidth, r.mHeight); }
    void ClearClipRect();
    const Rect& GetClipRect() const { return mClipRect; }
    // Limits every later draw to this rectangle of the destination (destination pixels), whatever the
    // clip is set to afterwards: the area a partial redraw of the screen draws. Everything is cut by it
    // as by the clip, except that triangles (matrix and triangle draws) are cut where the clip alone cuts
    // them and only their writes are limited, so that their pixels do not depend on the area.
    void SetWriteLimit(const Rect& area);

    void SetColor(const Color& color);
    const Color& GetColor() const { return mColor; }
    const Color& GetFinalColor() const { return mFinalColor; }
    void PushColorMult();
    void PopColorMult();
    Color GetImageColor() const;

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetDrawMode(int mode) { mDrawMode = mode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool on) { mColorizeImages = on; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetFastStretch(bool on) { mFastStretch = on; }
    void SetLinearBlend(bool on) { mLinearBlend = on; }

    void FillRect(int x, int y, int w, int h);
    void FillRectR(const Rect& r) { FillRect(r.mX, r.mY, r.mWidth, r.mHeight); }
    void DrawRect(int x, int y, int w, int h);
    void DrawLine(int x1, int y1, int x2, int y2);
    void FillPolygon(const Point vertices[3], bool convex);
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    // Images
    void DrawImage(Image* image, int x, int y);
    void DrawImageSrc(const Rect& src, Image* image, int x, int y);
    // DrawImageSrc of each piece in turn, handed to the device together where nothing is scaled.
    void DrawImageMirror(const Rect& src, Image* image, int x, int y);
    void DrawImageStretched(Image* image, int x, int y, int w, int h);
    void DrawImageDestSrc(const Rect& dest, Image* image, const Rect& src);
    void DrawImageMirrorDest(const Rect& dest, const Rect& src, Image* image, bool mirror);
    void DrawImageCel(Image* image, int x, int y, int cel);
    void DrawImageCelRC(Image* image, int x, int y, int row, int col);
    void DrawImageCelDest(Image* image, const Rect& dest, int cel);
    void DrawImageCelRCDest(Image* image, const Rect& dest, int row, int col);
    void DrawImageBox(Image* image, const Rect& dest);
    void DrawImageBoxSrc(const Rect& dest, const Rect& src, Image* image);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageSrcF(Image* image, float x, float y, const Rect& src);
    void DrawImageRotated(int x, int y, double angle, Image* image, const Rect* src = nullptr);
    void DrawImageRotatedF(float x, float y, double angle, const Rect* src, Image* image);
    void DrawImageRotatedAbout(int x, int y, int centerX, int centerY, double angle, const Rect* src,
                               Image* image);
    void DrawImageRotatedAboutF(float x, float y, float centerX, float centerY, const Rect* src, double angle,
                                Image* image);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& src, float x, float y);
    void DrawImageTransform(Image* image, Transform& transform, float x, float y);
    void DrawImageTransformF(Image* image, Transform& transform, float x, float y);
    void DrawImageTransformSrc(Image* image, Transform& transform, const Rect& src, float x, float y);
    void DrawImageTransformSrcF(Image* image, Transform& transform, const Rect& src, float x, float y);
    void DrawImageTransformEx(const Rect& src, bool floatPath, Transform& transform, Image* image, float x,
                              float y);
    void DrawTriangleTex(const TriVertex vertices[3], Image* texture);
    void DrawTexturedQuad(Image* texture, const TriVertex triangles[2][3]);
    void DrawTrianglesTexAdditive(Image* texture, const TriVertex (*triangles)[3], int count,
                                  const Color& color, float tx, float ty);

    // Text. Colour codes inside a text ("^RRGGBB^", "^oldclr^", "^^") are honoured while the
    // write-coloured-strings switch is on. Justification: -1 left, 0 centred, 1 right.
    void SetWriteColoredString(bool on) { mWriteColoredString = on; }
    bool GetWriteColoredString() const { return mWriteColoredString; }
    void DrawString(const std::wstring& text, int x, int y);
    int StringWidth(const std::wstring& text);
    int WriteString(const std::wstring& text, int x, int y, int width = -1, int justification = 0,
                    bool draw = true, int offset = 0, int length = -1, int oldColor = -1);
    int DrawStringRange(const std::wstring& text, int x, int y, int width, int justification, int offset,
                        int count, int oldColor, int totalLength);
    int WriteWordWrapped(const std::wstring& text, const Rect& area, int lineSpacing = -1,
                         int justification = -1);
    static int GetWordWrappedHeight(const std::wstring& text, Graphics* fontSource, int width,
                                    int lineSpacing = -1);

    // True when this Graphics was made without a destination and draws into nothing.
    bool DrawsIntoEmptyImage() const;

protected:
    void InitDevice(const Graphics* source);
    void ApplyWriteLimit();
    void MakeCurrent() { mDevice->SetCurrentContext(&mContext); }
    void UpdateFinalColor();
    bool IsScaled() const { return mScaleX != 1 || mScaleY != 1; }
    int TX(int x) const { return static_cast<int>(static_cast<float>(x) + mTransX); }
    int TY(int y) const { return static_cast<int>(static_cast<float>(y) + mTransY); }
};

} // namespace Sorvan
