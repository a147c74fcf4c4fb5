#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/RenderDevice.h"
#include "framework/widget/ButtonWidget.h"
#include "game/board/HyperspaceBall.h"

#include <string>

namespace Sorvan {

class MemoryImage;
class PIEffect;

// The glass sphere of the lens: ring radii, texture radii and ring alphas for ten rings, and the
// bulge, sine and cosine of thirty-one segment angles.
struct CrystalLens {
    static constexpr int kRings = 10;
    static constexpr int kSegments = 30;
    float r[kRings], u[kRings], v[kRings];
    float W[kSegments + 1], S[kSegments + 1], C[kSegments + 1];

    // The tables for a zoom z and a sphere size s.
    void Compute(float z, float s);
    // The 300 mesh vertices, index j x 10 + i, around (cx, cy) for art scale a and a picture of the
    // given size.
    void BuildMesh(TriVertex* out, float z, float a, float cx, float cy, int pictureWidth,
                   int pictureHeight) const;
};

// The round glowing button of the main menu (PLAY, OPTIONS, RECORDS): an animated glass sphere
// with its glow and rays, floating gently, brighter under the pointer, its label under it. The
// PLAY ball shows the board's backdrop through a lens that flattens and grows as the zoom rises;
// OPTIONS and RECORDS show a sliding arrow while the menu is turned towards their screen. The
// level transition flies two of them.
class CrystalBall : public ButtonWidget, public HyperspaceBall {
public:
    static constexpr int kMeshVertexFormat = 0x004 | 0x040 | 0x080 | 0x100; // transformed, lit, one texture

    CrystalBall(int id, const std::wstring& label, ButtonListener* listener);
    ~CrystalBall() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;

    void SetFlatImage(MemoryImage* image) override { mPicture = image; }
    CurvedVal& HyperspaceCurve(int which) override {
        return which == 0 ? mHyperspaceCurve1 : mHyperspaceCurve2;
    }
    void SetSubPixelOffset(float x, float y) override {
        mSubPixelX = x;
        mSubPixelY = y;
    }
    bool HasFlatImage() const { return mPicture != nullptr; }

    MemoryImage* mPicture = nullptr; // shown through the lens; kept alive by its owner
    PIEffect* mCrystalEffect = nullptr;
    PIEffect* mRaysEffect = nullptr;
    CurvedVal mZoom;
    CurvedVal mSize;
    // Set by the level transition; the ball's drawing does not read them.
    CurvedVal mHyperspaceCurve1, mHyperspaceCurve2;
    float mSubPixelX = 0, mSubPixelY = 0;
    float mDepth = 0;
    CurvedVal mFloatX, mFloatY; // art pixels at 1200
    float mBrightness = 1.0f;
    CurvedVal mRecordsArrow, mOptionsArrow;
    float mOverAmount = 0;
    CrystalLens mLens;

private:
    float mShownOverAmount = -1;
};

} // namespace Sorvan
