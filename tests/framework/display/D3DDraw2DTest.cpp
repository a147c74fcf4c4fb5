#include "framework/display/D3DStateManager.h"
#include "framework/display/ImageTextures.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace Sorvan::Test {
namespace {

// The Direct3D 9 device, keeping what it sends to be drawn.
class CapturingDevice : public D3D9Interface {
public:
    void DrawPrimitiveInternal(uint32_t type, uint32_t count, const void* vertices, int stride,
                               uint32_t fvf) override {
        draws.push_back(std::to_string(type) + " " + std::to_string(count));
        if (stride == 32) {
            uint32_t n = type == 4 ? 3 * count : type == 5 || type == 6 ? count + 2 : count + 1;
            last.insert(last.end(), static_cast<const ScreenVertex*>(vertices),
                        static_cast<const ScreenVertex*>(vertices) + n);
        }
        D3D9Interface::DrawPrimitiveInternal(type, count, vertices, stride, fvf);
    }
    Strings draws;
    std::vector<ScreenVertex> last;
};

// A started device in a scene.
struct Drawing : DeviceFixture<CapturingDevice> {
    Drawing() {
        EXPECT_TRUE(Init());
        EXPECT_TRUE(device->EnsureInScene());
        device->draws.clear();
    }
    std::vector<ScreenVertex> Drawn() {
        device->FlushBatch();
        std::vector<ScreenVertex> out;
        out.swap(device->last);
        return out;
    }
    Strings Draws() { return device->draws; }
};

void Fill(MemoryImage& image, int w, int h, uint32_t argb) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
    image.SetBits(pixels.data(), w, h);
}

TEST(Draw2D, FillRectSitsOnPixelCentres) {
    Drawing f;
    f.device->FillRect(Rect(10, 20, 5, 5), Color::ColorARGBExact(0x80FF0000), 0);
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 6u); // the strip batched as two triangles keeping their winding
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[5].x, 14.5f);
    EXPECT_FLOAT_EQ(v[5].y, 24.5f);
    EXPECT_EQ(v[0].diffuse, 0x80FF0000u);
    EXPECT_EQ(f.Draws(), (Strings{"4 2"}));
    // Two tiles are two textures: each tile's part is its own draw.
}

// Under a transform the corners go down the left edge first, each moved by the matrix and then half a
// pixel up and left again: a translation by (100, 50) puts the rectangle's top left at (109, 69).
TEST(Draw2D, ATransformedFillRectTakesItsCornersLeftEdgeFirst) {
    Drawing f;
    Matrix3 move;
    move.Translate(100, 50);
    f.device->PushTransform(move, false);
    f.device->FillRect(Rect(10, 20, 5, 5), Color::ColorARGBExact(0x80FF0000), 0);
    f.device->PopTransform();
    auto v = f.Drawn();
    // The strip (109,69) (109,74) (114,69) (114,74) as two triangles, the second with its first two swapped.
    const float expected[6][2] = {{109, 69}, {109, 74}, {114, 69}, {114, 69}, {109, 74}, {114, 74}};
    ASSERT_EQ(v.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].diffuse, 0x80FF0000u);
    }
}

TEST(Draw2D, APolygonClippedAtOneCornerIsAFanOfThree) {
    Drawing f;
    const Point diamond[4] = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    Rect clip(0, 0, 21, 15);
    f.device->FillPoly(diamond, 4, &clip, Color::White, 0, 0, 0);
    auto v = f.Drawn();
    EXPECT_EQ(f.Draws(), (Strings{"4 3"}));
    for (const ScreenVertex& p : v)
        EXPECT_LE(p.y, 15.0f);
    // Wholly outside: nothing.
    Rect away(100, 100, 10, 10);
    f.device->draws.clear();
    f.device->FillPoly(diamond, 4, &away, Color::White, 0, 0, 0);
    f.device->FlushBatch();
    EXPECT_TRUE(f.Draws().empty());
}

TEST(Draw2D, ImagesDrawFromTheirTiles) {
    Drawing f;
    MemoryImage image;
    Fill(image, 600, 100, 0xFFFF8040);
    f.device->Blt(&image, 0, 0, Rect(0, 0, 600, 100), Color::White, 0);
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 512.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[7].x - v[6].x, 88.0f);
    EXPECT_FLOAT_EQ(v[7].u, 1.0f);

    // A source starting at x = 500 takes 12 pixels of the first tile, then the second from its start.
    f.device->Blt(&image, 10, 0, Rect(500, 0, 100, 100), Color::White, 0);
    v = f.Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].u, 500 / 512.0f);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 12.0f);
    EXPECT_FLOAT_EQ(v[6].u, 0.0f);
    EXPECT_FLOAT_EQ(v[6].x, 21.5f);
    f.device->RemoveImageTextures(&image);
}

// A source rectangle that runs past the image (a cel the picture does not have) draws only what the image
// holds, in its place, as software does; one wholly outside draws nothing at all.
TEST(Draw2D, ASourcePastTheImageDrawsOnlyWhatTheImageHolds) {
    Drawing f;
    MemoryImage image;
    Fill(image, 32, 100, 0xFFFFFFFF);
    image.mFlags |= MemoryImage::FLAG_NOTRIREP;
    f.device->Blt(&image, 10, 20, Rect(0, 50, 32, 100), Color::White, 0);
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[5].y - v[0].y, 50.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[5].v, 1.0f);
    Matrix3 m;
    m.Scale(2, 2);
    for (const Rect& away : {Rect(0, 100, 32, 32), Rect(40, 0, 32, 32), Rect(-40, -40, 32, 32)}) {
        f.device->draws.clear();
        f.device->Blt(&image, 0, 0, away, Color::White, 0);
        f.device->BltMatrix(&image, 50, 50, m, Rect(0, 0, 800, 600), Color::White, 0, away, true);
        EXPECT_TRUE(f.Drawn().empty()) << away.mX << "," << away.mY;
    }
    f.device->RemoveImageTextures(&image);
}

TEST(Draw2D, RunsOfOneImagesBlitsAreOneCall) {
    Drawing f;
    MemoryImage image;
    Fill(image, 32, 32, 0x80FFFFFF);
    for (int i = 0; i < 10; ++i)
        f.device->Blt(&image, i * 40, 0, Rect(0, 0, 32, 32), Color::White, 0);
    f.device->FlushBatch();
    EXPECT_EQ(f.Draws(), (Strings{"4 20"}));
    f.device->RemoveImageTextures(&image);
}

TEST(Draw2D, MatrixBlitsMirrorAndFilterAsAsked) {
    Drawing f;
    MemoryImage image;
    Fill(image, 10, 10, 0x80FFFFFF);
    f.device->BltMirror(&image, 100, 0, Rect(0, 0, 10, 10), Color::White, 0);
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 109.5f); // the image's left edge lands on the right
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(f.device->mStateManager->GetSamplerState(D3DSAMP_MAGFILTER, 0), uint32_t{D3DTEXF_POINT});

    Rect everything(0, 0, 800, 600);
    f.device->StretchBlt(&image, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), everything, Color::White, 0, true,
                         false);
    EXPECT_EQ(f.device->mStateManager->GetSamplerState(D3DSAMP_MAGFILTER, 0), uint32_t{D3DTEXF_POINT});
    v = f.Drawn();
    EXPECT_FLOAT_EQ(v[5].x, 19.5f);
    f.device->StretchBlt(&image, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), everything, Color::White, 0, false,
                         false);
    EXPECT_EQ(f.device->mStateManager->GetSamplerState(D3DSAMP_MAGFILTER, 0), uint32_t{D3DTEXF_LINEAR});
    f.Drawn();

    // Rotated by a quarter turn about its centre, clipped to its left half: the clipper cuts the quad.
    Rect half(0, 0, 5, 10);
    f.device->draws.clear();
    f.device->BltRotated(&image, 0, 0, nullptr, half, Color::White, 0, 3.14159265 / 2, 5, 5);
    v = f.Drawn();
    ASSERT_FALSE(v.empty());
    for (const ScreenVertex& p : v)
        EXPECT_LE(p.x, 5.0f);
    f.device->RemoveImageTextures(&image);
}

TEST(Draw2D, TexturedTrianglesAreWoundACB) {
    Drawing f;
    MemoryImage image;
    Fill(image, 16, 16, 0x80FFFFFF);
    TriVertex t[1][3];
    t[0][0] = TriVertex{0, 0, 0, 1, 0, 0, 0, 0};
    t[0][1] = TriVertex{10, 0, 0, 1, 0xFF00FF00, 0, 1, 0};
    t[0][2] = TriVertex{0, 10, 0, 1, 0xFF0000FF, 0, 0, 1};
    f.device->BltTrianglesTex(&image, t, 1, Color::ColorARGBExact(0xFFFF0000), 0, 5, 5, true, nullptr);
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 5.0f);
    EXPECT_EQ(v[0].diffuse, 0xFFFF0000u); // colour 0 takes the draw colour
    EXPECT_EQ(v[1].diffuse, 0xFF0000FFu); // C before B
    EXPECT_EQ(v[2].diffuse, 0xFF00FF00u);
    f.device->RemoveImageTextures(&image);
}

TEST(Draw2D, CoverageFillsLeaveTheCallersSpansAlone) {
    Drawing f;
    const Span original[2] = {{30, 40, 5}, {31, 41, 3}};
    Span spans[2] = {original[0], original[1]};
    std::vector<uint8_t> coverage(64 * 64, 255);
    f.device->FillScanLinesWithCoverage(spans, 2, Color::White, 0, coverage.data(), 0, 0, 64, 64);
    EXPECT_EQ(std::memcmp(spans, original, sizeof spans), 0);
    EXPECT_FALSE(f.Draws().empty());
}

TEST(Draw2D, DrawPrimitiveAdjustsOnlyWhatItMust) {
    Drawing f;
    ScreenVertex strip[4] = {{0, 0, 0, 1, 0, 0, 0, 0},
                             {10, 0, 0, 1, 0, 0, 1, 0},
                             {0, 10, 0, 1, 0, 0, 0, 1},
                             {10, 10, 0, 1, 0, 0, 1, 1}};
    f.device->DrawPrimitive(0x1C4, 5, strip, 2, Color::ColorARGBExact(0), 0, 0, 0, false);
    EXPECT_EQ(f.Draws(), (Strings{"5 2"}));
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 4u);     // a strip of 2 primitives is 4 vertices
    EXPECT_EQ(v[0].diffuse, 0u); // colour 0, no offset, no transform: sent as they are
    f.device->DrawPrimitive(0x1C4, 5, strip, 2, Color::ColorARGBExact(0xFF00FF00), 0, 3, 4, false);
    v = f.Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[3].x, 13.0f);
    EXPECT_FLOAT_EQ(v[3].y, 14.0f);
    EXPECT_EQ(v[3].diffuse, 0xFF00FF00u);
    EXPECT_EQ(strip[3].x, 10.0f); // the caller's vertices are not touched
    f.device->DrawPrimitive(0x1C4, 9, strip, 2, Color::White, 0, 0, 0, false);
    EXPECT_EQ(f.Draws().size(), 2u);
}

// A 16 x 8 render-target texture and its surface, both the caller's to release.
void MakeTargetTexture(Drawing& f, D3DTexture** texture, D3DSurface** level) {
    ASSERT_EQ(f.device->mDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                               D3DPOOL_DEFAULT, texture, nullptr),
              S_OK);
    ASSERT_EQ((*texture)->GetSurfaceLevel(0, level), S_OK);
}

// A copy out of a render-target texture is drawn as that texture over the destination rectangle; the
// device's own stretch copy is not asked for.
TEST(Draw2D, AStretchFromATextureIsATexturedQuad) {
    Drawing f;
    D3DTexture* texture = nullptr;
    D3DSurface* level = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTargetTexture(f, &texture, &level));
    f.log.Clear();
    const uint32_t refs = texture->RefCount();
    f.device->StretchRect(level, Rect(10, 20, 32, 16), Rect(0, 0, 16, 8));
    auto v = f.Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[5].x, 41.5f);
    EXPECT_FLOAT_EQ(v[5].y, 35.5f);
    EXPECT_FLOAT_EQ(v[5].u, 1.0f);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(f.log.Count("SetTexture 0 " + f.fake.NameOf(texture)), 1);
    EXPECT_TRUE(f.log.With("StretchRect").empty());
    EXPECT_EQ(texture->RefCount(), refs); // the texture stays the caller's
    level->Release();
    texture->Release();
}

// Without the display's quad option, a device that can stretch out of a texture copies with its own
// stretch; one that cannot draws the quad all the same.
TEST(Draw2D, WithoutTheQuadOptionATextureSourceUsesTheDevicesStretch) {
    Drawing f;
    const bool couldStretch = gStretchRectFromTextures;
    D3DTexture* texture = nullptr;
    D3DSurface* level = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTargetTexture(f, &texture, &level));
    f.display->mOptionBits = 0x08;
    for (bool deviceStretches : {true, false}) {
        SCOPED_TRACE(deviceStretches ? "the device stretches from textures" : "it does not");
        gStretchRectFromTextures = deviceStretches;
        f.log.Clear();
        f.device->StretchRect(level, Rect(10, 20, 32, 16), Rect(0, 0, 16, 8));
        EXPECT_EQ(f.log.With("StretchRect").size(), deviceStretches ? 1u : 0u);
        EXPECT_EQ(f.Drawn().size(), deviceStretches ? 0u : 6u);
    }
    gStretchRectFromTextures = couldStretch;
    level->Release();
    texture->Release();
}

// A sprite whose visible pixels fill only its top-left corner: a 48 x 48 image opaque in its top-left 12 x 12
// pixels. Its representation is the two triangles of grid cells 0-3 across and down: that corner.
struct CornerSprite {
    MemoryImage image;
    CornerSprite() {
        std::vector<uint32_t> pixels(48 * 48, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                pixels[static_cast<size_t>(y) * 48 + x] = 0xFF80C0FF;
        image.SetBits(pixels.data(), 48, 48);
    }
    size_t Triangles() {
        const TriRepList& reps = image.NormalTriReps();
        return reps.empty() ? 0 : reps[0].mPieces[0].mTriangles.size();
    }
};

// The drawn vertices' bounds: left, top, right, bottom.
std::vector<float> Bounds(const std::vector<ScreenVertex>& v) {
    std::vector<float> b = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const ScreenVertex& p : v) {
        b[0] = std::min(b[0], p.x);
        b[1] = std::min(b[1], p.y);
        b[2] = std::max(b[2], p.x);
        b[3] = std::max(b[3], p.y);
    }
    return b;
}

// A single-tile sprite with a triangle representation is drawn as its triangles only, each corner placed
// where its texture coordinate lies on the quad and each triangle facing as the quad does; plain,
// stretched and mirrored draws alike. Without the
// representation (the image's flag, or a draw too small to pick one) it is the quad.
TEST(Draw2D, SparseSpritesDrawOnlyTheirTriangles) {
    Drawing f;
    CornerSprite sprite;
    const size_t n = sprite.Triangles();
    ASSERT_EQ(n, 2u);
    struct Case {
        const char* name;
        std::function<void()> draw;
        float x0, y0, scaleX, scaleY; // screen = (x0, y0) + scale * texture coordinate
        std::string call;
        std::vector<float> bounds;
    };
    Rect everything(0, 0, 800, 600);
    MemoryImage* image = &sprite.image;
    const Case cases[] = {
        {"plain",
         [&] { f.device->Blt(image, 10, 20, Rect(0, 0, 48, 48), Color::White, 0); },
         9.5f,
         19.5f,
         48,
         48,
         "DrawPrimitive 4 0 2",
         {9.5f, 19.5f, 21.5f, 31.5f}},
        {"stretched twice",
         [&] {
             f.device->StretchBlt(image, Rect(10, 20, 96, 96), Rect(0, 0, 48, 48), everything, Color::White,
                                  0, true, false);
         },
         9.5f,
         19.5f,
         96,
         96,
         "DrawPrimitive 4 6 2",
         {9.5f, 19.5f, 33.5f, 43.5f}},
        {"mirrored",
         [&] { f.device->BltMirror(image, 10, 20, Rect(0, 0, 48, 48), Color::White, 0); },
         57.5f,
         19.5f,
         -48,
         48,
         "DrawPrimitive 4 12 2",
         {45.5f, 19.5f, 57.5f, 31.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.log.Clear();
        f.fake.draws.clear();
        c.draw();
        f.device->FlushBatch();
        EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{c.call}));
        auto v = f.fake.DrawnVertices<ScreenVertex>();
        ASSERT_EQ(v.size(), 3 * n);
        for (const ScreenVertex& p : v) {
            EXPECT_FLOAT_EQ(p.x, c.x0 + c.scaleX * p.u);
            EXPECT_FLOAT_EQ(p.y, c.y0 + c.scaleY * p.v);
            EXPECT_EQ(p.diffuse, 0xFFFFFFFFu);
        }
        EXPECT_EQ(Bounds(v), c.bounds);
        // Each triangle faces as the quad's strip would (top left, top right, bottom left): the same way
        // round as its texture for the plain draws, the other way for the mirrored one, so any cull mode
        // keeps or drops the triangles as it would the quad.
        const float quadTurn = c.scaleX * c.scaleY;
        for (size_t t = 0; t < n; ++t) {
            const ScreenVertex &a = v[3 * t], &b = v[3 * t + 1], &d = v[3 * t + 2];
            const float turn = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
            EXPECT_GT(turn * quadTurn, 0.0f) << "triangle " << t;
        }
    }

    // Drawn smaller than a thousandth of the viewport, or flagged, it is the whole quad (two draws: the
    // stretch filters by point, the blit does not).
    f.log.Clear();
    f.device->StretchBlt(image, Rect(0, 0, 16, 16), Rect(0, 0, 48, 48), everything, Color::White, 0, true,
                         false);
    sprite.image.mFlags |= MemoryImage::FLAG_NOTRIREP;
    f.device->Blt(image, 10, 20, Rect(0, 0, 48, 48), Color::White, 0);
    f.device->FlushBatch();
    EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{"DrawPrimitive 4 18 2", "DrawPrimitive 4 24 2"}));
    f.device->RemoveImageTextures(image);
}

TEST(Draw2D, LerpTruncatesColourChannels) {
    ScreenVertex a{0, 0, 0.5f, 1, 0xFF000000, 0, 0, 0}, b{10, 20, 0.9f, 1, 0xFF0000FF, 0, 1, 1}, out;
    LerpScreenVertex(a, b, &out, 0.5f);
    EXPECT_EQ(out.diffuse, 0xFF00007Fu);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);
}

} // namespace
} // namespace Sorvan::Test
