#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Transform.h"

#include <deque>

namespace Sorvan {

class Graphics;
class MemoryImage;

// One recorded image draw; replays itself on a Graphics.
class GraphicsOperation {
public:
    enum Kind {
        DRAW_IMAGE = 0,
        DRAW_IMAGE_STRETCHED = 1,
        DRAW_IMAGE_SRC = 2,
        DRAW_IMAGE_DEST_SRC = 3,
        DRAW_IMAGE_CEL = 4,
        DRAW_IMAGE_CEL_DEST = 5,
        DRAW_IMAGE_ROTATED_ABOUT = 7,
        SET_SCALE = 8,
    };

    int mLayer = 0;
    int mKind = 0;
    MemoryImage* mImage = nullptr;
    double mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    Rect mSrc; // cel index in mX for the cel kinds; stretched size in mWidth, mHeight for kind 1
    Color mColor;
    int mDrawMode = 0;
    float mAngle = 0;
    // The scale in effect (a SET_SCALE's own for that kind); the origin in destination pixels.
    double mScaleX = 1, mScaleY = 1, mScaleOrigX = 0, mScaleOrigY = 0;

    virtual ~GraphicsOperation() = default;
    virtual void Execute(Graphics* g);
};

// Records image draws in numbered layers (non-decreasing from oldest to newest) so that the picture of
// an earlier moment can be drawn again. Each recording call also draws at once unless direct drawing is
// suppressed.
//
// Beyond replaying and discarding by layer, callers that rewind ask for the newest layer
// (GetLastLayer, -1 when empty), whether anything is held (HasOperations) and drop everything
// (DiscardAll).
class GraphicsRecorder {
public:
    int mCurrentLayer = 0;
    bool mSuppressDirectDraw = false;
    bool mRecording = false;
    std::deque<GraphicsOperation> mOperations;

    virtual ~GraphicsRecorder() = default;

    void DrawNextLayer(Graphics* g, int layer);
    void DiscardFromLayer(int layer);
    void DiscardUpToLayer(int layer);
    int GetFirstLayer() const;
    int GetLastLayer() const;
    bool HasOperations() const { return !mOperations.empty(); }
    void DiscardAll() { mOperations.clear(); }

    void DrawImageF(MemoryImage* image, Graphics* g, float x, float y);
    void DrawImage(MemoryImage* image, Graphics* g, int x, int y);
    void DrawImageStretched(MemoryImage* image, Graphics* g, int x, int y, int w, int h);
    void DrawImageSrc(Graphics* g, const Rect& src, MemoryImage* image, int x, int y);
    void DrawImageDestSrc(Graphics* g, const Rect& src, MemoryImage* image, const Rect& dest);
    void DrawImageCel(Graphics* g, MemoryImage* image, int x, int y, int cel);
    void DrawImageCelDest(Graphics* g, const Rect& dest, MemoryImage* image, int cel);
    void DrawImageRotatedAbout(int x, int y, int centerX, int centerY, const Rect* src, float angle,
                               MemoryImage* image, Graphics* g);
    void SetScale(Graphics* g, float sx, float sy, float originX, float originY);

    void DrawImageTransform(MemoryImage* image, Graphics* g, Transform& t, float x, float y);
    void DrawImageTransformSrc(MemoryImage* image, Graphics* g, Transform& t, const Rect& src, float x,
                               float y);
    void DrawImageTransformF(MemoryImage* image, Graphics* g, Transform& t, float x, float y);
    void DrawImageTransformEx(const Rect& src, bool floatPath, Transform& t, Graphics* g, MemoryImage* image,
                              float x, float y);

private:
    GraphicsOperation* AddOperation(int kind, Graphics* g, MemoryImage* image);
};

} // namespace Sorvan
