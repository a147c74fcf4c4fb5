#include "framework/graphics/MemoryImage.h"
#include "tests/framework/graphics/PixelTestUtil.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Sorvan;
using namespace Sorvan::Testing;

namespace {

double Area(const TriRep::Tri& t) {
    return std::fabs((t.p[1].x - t.p[0].x) * (t.p[2].y - t.p[0].y) -
                     (t.p[2].x - t.p[0].x) * (t.p[1].y - t.p[0].y)) /
           2;
}

bool Inside(const TriRep::Tri& t, float x, float y) {
    auto side = [&](int a, int b) {
        return (t.p[b].x - t.p[a].x) * (y - t.p[a].y) - (t.p[b].y - t.p[a].y) * (x - t.p[a].x);
    };
    float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// Every set cell's centre lies in exactly one triangle, no unset cell's centre in any, and the areas add up.
void ExpectExactCover(const uint8_t* grid, const std::vector<TriRep::Tri>& tris, float ox = 0, float oy = 0,
                      float kx = 1, float ky = 1) {
    double area = 0;
    for (const auto& t : tris)
        area += Area(t) / (kx * ky);
    int set = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Just off the centre, so that no sample lies on an edge shared by two triangles.
            float x = ox + kx * (c + 0.5013f) / 16, y = oy + ky * (r + 0.4979f) / 16;
            int hits = 0;
            for (const auto& t : tris)
                hits += Inside(t, x, y);
            set += grid[r * 16 + c];
            ASSERT_EQ(hits, grid[r * 16 + c]) << "cell " << c << "," << r;
        }
    EXPECT_NEAR(area * 256, set, 1e-3);
}

} // namespace

TEST(TriRep, TrianglesCoverExactlyTheSetCellsOfRandomGrids) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 200; ++iter) {
        uint8_t grid[256];
        int density = 1 + iter % 7;
        for (auto& g : grid)
            g = rng() % 8 < static_cast<unsigned>(density) ? 1 : 0;
        std::vector<TriRep::Tri> tris;
        MemoryImage::TriangulateTriRepGrid(grid, tris);
        for (const auto& t : tris) {
            // Stored orientation: (C - A) x (B - A) < 0 after the swap rule.
            float cross =
                (t.p[2].y - t.p[0].y) * (t.p[1].x - t.p[0].x) - (t.p[1].y - t.p[0].y) * (t.p[2].x - t.p[0].x);
            EXPECT_LT(cross, 0);
        }
        ExpectExactCover(grid, tris);
        if (HasFailure()) break;
    }
}

// A region whose outline steps out is cut by the sweep along its chains, not into one band per row: a
// triangle runs from the top corner down past the step.
TEST(TriRep, ARegionIsTriangulatedByTheSweepAlongItsChains) {
    uint8_t grid[256] = {};
    grid[3] = grid[4] = 1;                          // row 0: cells 3-4
    grid[16 + 3] = grid[16 + 4] = grid[16 + 5] = 1; // row 1: cells 3-5
    std::vector<TriRep::Tri> tris;
    MemoryImage::TriangulateTriRepGrid(grid, tris);
    const float expected[][6] = {
        {5, 1, 5, 0, 3, 0}, {3, 2, 5, 1, 3, 0}, {3, 2, 6, 1, 5, 1}, {6, 2, 6, 1, 3, 2}};
    ASSERT_EQ(tris.size(), std::size(expected));
    for (size_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(tris[i].p[k].x * 16, expected[i][2 * k]) << "triangle " << i << " corner " << k;
            EXPECT_EQ(tris[i].p[k].y * 16, expected[i][2 * k + 1]) << "triangle " << i << " corner " << k;
        }
    ExpectExactCover(grid, tris);
}

TEST(TriRep, RandomSparseSpritesPerCel) {
    std::mt19937 rng(3);
    for (int iter = 0; iter < 10; ++iter) {
        std::vector<uint32_t> px(64 * 48, 0);
        for (int blob = 0; blob < 4; ++blob) {
            int cx = rng() % 64, cy = rng() % 48, r = 1 + rng() % 4;
            for (int y = std::max(0, cy - r); y < std::min(48, cy + r); ++y)
                for (int x = std::max(0, cx - r); x < std::min(64, cx + r); ++x)
                    px[y * 64 + x] = 0xFF102030;
        }
        auto img = std::make_unique<MemoryImage>(nullptr);
        img->mNumCols = 2;
        img->mNumRows = 1;
        img->SetBits(px.data(), 64, 48, true);
        ASSERT_EQ(img->NormalTriReps().size(), 1u);
        const TriRep& rep = img->NormalTriReps()[0];
        ASSERT_EQ(rep.mPieces.size(), 2u);
        for (int cel = 0; cel < 2; ++cel) {
            const TriRep::Piece& piece = rep.mPieces[cel];
            EXPECT_EQ(piece.mCelRect, Rect(32 * cel, 0, 32, 48));
            uint8_t grid[256];
            if (!MemoryImage::MakeTriRepGrid(px.data(), 64, piece.mCelRect, false, grid)) {
                EXPECT_TRUE(piece.mTriangles.empty());
                continue;
            }
            ExpectExactCover(grid, piece.mTriangles, cel * 0.5f, 0, 0.5f, 1);
        }
    }
}

TEST(TriRep, WhenRepresentationsAreBuilt) {
    auto small = MakeFilled(31, 100, 0x00000000);
    EXPECT_TRUE(small->NormalTriReps().empty());
    EXPECT_TRUE(small->AdditiveTriReps().empty());

    auto full = MakeFilled(32, 32, 0xFFFFFFFF);
    EXPECT_TRUE(full->NormalTriReps().empty()); // opaque: only the additive list
    ASSERT_EQ(full->AdditiveTriReps().size(), 1u);
    ASSERT_EQ(full->AdditiveTriReps()[0].mPieces.size(), 1u);
    EXPECT_TRUE(full->AdditiveTriReps()[0].mPieces[0].mTriangles.empty());

    std::vector<uint32_t> px(32 * 32, 0);
    px[0] = 0xFFFFFFFF;
    auto corner = MakeImage(32, 32, px);
    ASSERT_EQ(corner->NormalTriReps().size(), 1u);
    const auto& tris = corner->NormalTriReps()[0].mPieces[0].mTriangles;
    EXPECT_FALSE(tris.empty());
    for (const auto& t : tris)
        for (const auto& v : t.p)
            EXPECT_LE(v.x + v.y, 0.25f);

    MemoryImage flagged(nullptr);
    flagged.mFlags = MemoryImage::FLAG_NOTRIREP;
    flagged.SetBits(px.data(), 32, 32, true);
    EXPECT_TRUE(flagged.NormalTriReps().empty());

    // Without force an existing entry stays; with force it is rebuilt.
    TriRepList list(1);
    EXPECT_TRUE(corner->BuildTriRep(list, false, false));
    EXPECT_TRUE(list[0].mPieces.empty());
    EXPECT_TRUE(corner->BuildTriRep(list, false, true));
    EXPECT_EQ(list[0].mPieces.size(), 1u);

    EXPECT_EQ(MemoryImage::PickTriRep(list, 0.001f), nullptr);
    EXPECT_EQ(MemoryImage::PickTriRep(list, 0.002f), &list.back());
    std::vector<TriRep::Tri> out;
    MemoryImage::FindCelTriRep(corner.get(), list[0], out, Rect(0, 0, 32, 32));
    EXPECT_EQ(out.size(), tris.size());
    out.clear();
    MemoryImage::FindCelTriRep(corner.get(), list[0], out, Rect(0, 0, 16, 32));
    EXPECT_TRUE(out.empty());
}

// A commit on a 2-D display leaves the triangles until something asks for them, then builds exactly what
// a commit on a 3-D device builds; a change of the pixels forgets both.
TEST(TriRep, BuiltWhenAskedForOn2DAndAtCommitOn3D) {
    std::vector<uint32_t> px(64 * 64, 0);
    for (int i = 0; i < 64 * 20; ++i)
        px[static_cast<size_t>(i)] = 0xFF123456;
    FakeGraphicsHost host;
    MemoryImage lazy, eager;
    lazy.SetBits(px.data(), 64, 64, true);
    EXPECT_TRUE(lazy.mNormalTriRep.empty());
    EXPECT_TRUE(lazy.mAdditiveTriRep.empty());
    host.mIs3D = true;
    eager.SetBits(px.data(), 64, 64, true);
    ASSERT_EQ(eager.mNormalTriRep.size(), 1u);
    ASSERT_EQ(lazy.NormalTriReps().size(), 1u);
    ASSERT_EQ(lazy.AdditiveTriReps().size(), 1u);
    const auto& a = lazy.NormalTriReps()[0].mPieces[0].mTriangles;
    const auto& b = eager.NormalTriReps()[0].mPieces[0].mTriangles;
    ASSERT_EQ(a.size(), b.size());
    for (size_t t = 0; t < a.size(); ++t)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(a[t].p[v].x, b[t].p[v].x);
            EXPECT_EQ(a[t].p[v].y, b[t].p[v].y);
        }

    // Built as the commit would have built them: with the cels and flags of that moment.
    host.mIs3D = false;
    MemoryImage later;
    later.SetBits(px.data(), 64, 64, true);
    later.mNumCols = 2;
    later.mFlags |= MemoryImage::FLAG_NOTRIREP;
    ASSERT_EQ(later.NormalTriReps().size(), 1u);
    EXPECT_EQ(later.NormalTriReps()[0].mCols, 1);
    EXPECT_EQ(later.NormalTriReps()[0].mPieces.size(), 1u);

    lazy.BitsChanged();
    EXPECT_TRUE(lazy.NormalTriReps().empty()); // uncommitted pixels have none
    lazy.CommitBits();
    EXPECT_EQ(lazy.NormalTriReps().size(), 1u);
    lazy.SetVolatile(true);
    lazy.BitsChanged();
    lazy.CommitBits();
    EXPECT_TRUE(lazy.NormalTriReps().empty());
}

// An image redrawn every frame and drawn whole skips the triangles: a commit builds none on a 3-D
// device and leaves none to be built on a 2-D one, until the skip is cleared.
TEST(TriRep, SkippedWhileTheImageAsksForIt) {
    std::vector<uint32_t> px(64 * 64, 0);
    for (int i = 0; i < 64 * 20; ++i)
        px[static_cast<size_t>(i)] = 0xFF123456;
    FakeGraphicsHost host;
    for (bool threeD : {true, false}) {
        host.mIs3D = threeD;
        MemoryImage page;
        page.SetSkipTriRepRebuild(true);
        page.SetBits(px.data(), 64, 64, true);
        EXPECT_TRUE(page.mNormalTriRep.empty()) << threeD;
        EXPECT_TRUE(page.NormalTriReps().empty()) << threeD;
        EXPECT_TRUE(page.AdditiveTriReps().empty()) << threeD;
        page.SetSkipTriRepRebuild(false);
        page.BitsChanged();
        page.CommitBits();
        EXPECT_EQ(page.NormalTriReps().size(), 1u) << threeD;
        EXPECT_EQ(page.AdditiveTriReps().size(), 1u) << threeD;
    }
}
