#include "framework/graphics/Graphics.h"
#include "framework/graphics/Transform.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

// A resource that failed to load leaves its global null; drawing it draws nothing.
TEST(GraphicsNullImage, EveryImageCallDrawsNothing) {
    Testing::RecordingImage dest(20, 20);
    Graphics g(&dest);
    g.SetScale(2, 2, 0, 0);
    Transform t;
    Rect r(0, 0, 4, 4);
    TriVertex triangle[3] = {};
    g.DrawImage(nullptr, 1, 1);
    g.DrawImageSrc(r, nullptr, 1, 1);
    g.DrawImageMirror(r, nullptr, 1, 1);
    g.DrawImageStretched(nullptr, 0, 0, 5, 5);
    g.DrawImageDestSrc(r, nullptr, r);
    g.DrawImageMirrorDest(r, r, nullptr, true);
    g.DrawImageCel(nullptr, 0, 0, 1);
    g.DrawImageCelRC(nullptr, 0, 0, 1, 1);
    g.DrawImageCelDest(nullptr, r, 1);
    g.DrawImageCelRCDest(nullptr, r, 1, 1);
    g.DrawImageBox(nullptr, r);
    g.DrawImageBoxSrc(r, r, nullptr);
    g.DrawImageF(nullptr, 1.5f, 1.5f);
    g.DrawImageSrcF(nullptr, 1.5f, 1.5f, r);
    g.DrawImageRotated(1, 1, 0.5, nullptr);
    g.DrawImageRotatedF(1, 1, 0.5, nullptr, nullptr);
    g.DrawImageRotatedAbout(1, 1, 2, 2, 0.5, nullptr, nullptr);
    g.DrawImageRotatedAboutF(1, 1, 2, 2, nullptr, 0.5, nullptr);
    g.DrawImageMatrix(nullptr, Matrix3(), r, 0, 0);
    g.DrawImageTransform(nullptr, t, 0, 0);
    g.DrawImageTransformF(nullptr, t, 0, 0);
    g.DrawImageTransformSrc(nullptr, t, r, 0, 0);
    g.DrawImageTransformSrcF(nullptr, t, r, 0, 0);
    g.DrawImageTransformEx(r, true, t, nullptr, 0, 0);
    g.DrawTriangleTex(triangle, nullptr);
    EXPECT_TRUE(dest.mCalls.empty());
}

} // namespace
} // namespace Sorvan
