#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

constexpr int kGrid = 16;

struct GridSpan {
    int c0, c1, row;
};

struct ChainPoint {
    float x, y;
};

// Removes chain points that lie on the straight line through their neighbours, and points where a 45-degree
// step meets a short vertical run, until a pass removes nothing. The ends always stay.
void Simplify(std::vector<ChainPoint>& chain) {
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = 1; i + 1 < chain.size();) {
            const ChainPoint &a = chain[i - 1], &b = chain[i], &c = chain[i + 1];
            float dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - b.x, dy2 = c.y - b.y;
            bool collinear;
            if (dx1 == 0 || dx2 == 0)
                collinear = dx1 == 0 && dx2 == 0;
            else
                collinear = std::fabs(dy1 / dx1 - dy2 / dx2) < 0.000001f;
            if (collinear) {
                chain.erase(chain.begin() + static_cast<ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
        for (size_t i = 1; i + 1 < chain.size();) {
            const ChainPoint &a = chain[i - 1], &b = chain[i], &c = chain[i + 1];
            auto diag = [](const ChainPoint& p, const ChainPoint& q) {
                return std::fabs(q.x - p.x) == std::fabs(q.y - p.y) && q.x != p.x;
            };
            auto shortVertical = [](const ChainPoint& p, const ChainPoint& q) {
                return p.x == q.x && std::fabs(q.y - p.y) <= 4;
            };
            if ((diag(a, b) && shortVertical(b, c)) || (shortVertical(a, b) && diag(b, c))) {
                chain.erase(chain.begin() + static_cast<ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
}

void AddTriangle(std::vector<TriRep::Tri>& out, ChainPoint A, ChainPoint B, ChainPoint C) {
    const float turn = (C.y - A.y) * (B.x - A.x) - (B.y - A.y) * (C.x - A.x);
    if (turn == 0) return; // three points on a line cover nothing
    if (turn >= 0) std::swap(B, C);
    TriRep::Tri t;
    t.p[0] = {A.x / kGrid, A.y / kGrid};
    t.p[1] = {B.x / kGrid, B.y / kGrid};
    t.p[2] = {C.x / kGrid, C.y / kGrid};
    out.push_back(t);
}

// One region: spans of consecutive rows, each overlapping the one above. The outline's left and right
// chains are simplified, then the polygon, monotone from top to bottom, is triangulated by the sweep for
// monotone polygons. The points are swept by height; at one height the two chains' points alternate, each
// chain in its own order, not by x: a horizontal edge that runs leftward taken by x puts its chain out of
// order, and a narrowing or widening taken by x sweeps one chain's step before the other's, and either
// gives triangles outside the outline.
void TriangulateRegion(const std::vector<GridSpan>& spans, std::vector<TriRep::Tri>& out) {
    std::vector<ChainPoint> left, right;
    for (const GridSpan& s : spans) {
        float top = static_cast<float>(s.row), bottom = top + 1;
        left.push_back({static_cast<float>(s.c0), top});
        left.push_back({static_cast<float>(s.c0), bottom});
        right.push_back({static_cast<float>(s.c1 + 1), top});
        right.push_back({static_cast<float>(s.c1 + 1), bottom});
    }
    Simplify(left);
    Simplify(right);
    struct SweepPoint {
        ChainPoint p;
        bool onLeft;
    };
    std::vector<SweepPoint> sweep;
    sweep.reserve(left.size() + right.size());
    size_t l = 0, r = 0;
    while (l < left.size() || r < right.size()) {
        const float y =
            std::min(l < left.size() ? left[l].y : right[r].y, r < right.size() ? right[r].y : left[l].y);
        // At one height the chains' points alternate, each chain in its own order.
        while ((l < left.size() && left[l].y == y) || (r < right.size() && right[r].y == y)) {
            if (l < left.size() && left[l].y == y) sweep.push_back({left[l++], true});
            if (r < right.size() && right[r].y == y) sweep.push_back({right[r++], false});
        }
    }
    if (sweep.size() < 3) return;
    std::vector<SweepPoint> stack{sweep[0], sweep[1]};
    for (size_t j = 2; j + 1 < sweep.size(); ++j) {
        const SweepPoint& u = sweep[j];
        if (u.onLeft != stack.back().onLeft) {
            // Across the polygon: every stacked point sees u.
            for (size_t k = 0; k + 1 < stack.size(); ++k)
                AddTriangle(out, u.p, stack[k].p, stack[k + 1].p);
            SweepPoint last = stack.back();
            stack.assign({last, u});
            continue;
        }
        // Along one chain: cut off triangles while the diagonal from u stays inside.
        SweepPoint last = stack.back();
        stack.pop_back();
        while (!stack.empty()) {
            const ChainPoint &t = stack.back().p, &m = last.p;
            const float cross = (m.x - t.x) * (u.p.y - t.y) - (m.y - t.y) * (u.p.x - t.x);
            if (u.onLeft ? cross >= 0 : cross <= 0) break;
            AddTriangle(out, u.p, m, t);
            last = stack.back();
            stack.pop_back();
        }
        stack.push_back(last);
        stack.push_back(u);
    }
    for (size_t k = 0; k + 1 < stack.size(); ++k)
        AddTriangle(out, sweep.back().p, stack[k].p, stack[k + 1].p);
}

} // namespace

bool MemoryImage::MakeTriRepGrid(const uint32_t* bits, int stride, const Rect& cel, bool additive,
                                 uint8_t* grid) {
    std::fill(grid, grid + kGrid * kGrid, 0);
    int w = cel.mWidth, h = cel.mHeight;
    if (w <= 0 || h <= 0) return false;
    const float sx = 16.0f / static_cast<float>(w), sy = 16.0f / static_cast<float>(h);
    auto set = [&](float fx, float fy) {
        int c = std::clamp(static_cast<int>(fx), 0, kGrid - 1),
            r = std::clamp(static_cast<int>(fy), 0, kGrid - 1);
        grid[r * kGrid + c] = 1;
    };
    float fy = 0;
    for (int i = 0; i < h; ++i, fy += sy) {
        const uint32_t* row = bits + static_cast<size_t>(cel.mY + i) * stride + cel.mX;
        float fx = 0;
        for (int j = 0; j < w; ++j, fx += sx) {
            uint32_t p = row[j];
            bool on = additive ? ((p & 0xFFFFFF) != 0 && (p >> 24) != 0) : (p >> 24) != 0;
            if (!on) continue;
            set(fx, fy);
            if (j >= 1) set(fx - sx, fy);
            if (j < w - 1) set(fx + sx, fy);
            if (i >= 1) set(fx, fy - sy);
            if (i < h - 1) set(fx, fy + sy);
        }
    }
    for (int r = 1; r < kGrid - 1; ++r)
        for (int c = 0; c < kGrid; ++c)
            if (!grid[r * kGrid + c] && grid[(r - 1) * kGrid + c] && grid[(r + 1) * kGrid + c])
                grid[r * kGrid + c] = 1;
    int count = static_cast<int>(std::count(grid, grid + kGrid * kGrid, 1));
    return static_cast<float>(count) / 256.0f * 100.0f <= 85.0f;
}

void MemoryImage::TriangulateTriRepGrid(const uint8_t* grid, std::vector<TriRep::Tri>& out) {
    struct Region {
        std::vector<GridSpan> spans;
    };
    std::vector<Region> regions;
    std::vector<std::pair<GridSpan, size_t>> above; // spans of the previous row with their region
    for (int r = 0; r < kGrid; ++r) {
        std::vector<std::pair<GridSpan, size_t>> current;
        std::vector<bool> joined(above.size(), false);
        for (int c = 0; c < kGrid;) {
            if (!grid[r * kGrid + c]) {
                ++c;
                continue;
            }
            int c1 = c;
            while (c1 + 1 < kGrid && grid[r * kGrid + c1 + 1])
                ++c1;
            GridSpan s{c, c1, r};
            size_t region = regions.size();
            for (size_t k = 0; k < above.size(); ++k) {
                const GridSpan& a = above[k].first;
                if (!joined[k] && a.c0 <= s.c1 && s.c0 <= a.c1) {
                    joined[k] = true;
                    region = above[k].second;
                    break;
                }
            }
            if (region == regions.size()) regions.emplace_back();
            regions[region].spans.push_back(s);
            current.emplace_back(s, region);
            c = c1 + 1;
        }
        above = std::move(current);
    }
    for (const Region& reg : regions)
        TriangulateRegion(reg.spans, out);
}

bool MemoryImage::BuildTriRep(TriRepList& list, bool additive, bool force) {
    if ((!list.empty() && !force) || (mFlags & (FLAG_RENDERTARGET | FLAG_NOTRIREP))) return true;
    return FillTriRep(list, additive, mNumCols, mNumRows);
}

bool MemoryImage::FillTriRep(TriRepList& list, bool additive, int cols, int rows) {
    list.clear();
    if (mWidth < 32 || mHeight < 32) return true;
    const uint32_t* bits = GetBits();
    if (!bits) return false;
    TriRep rep;
    rep.mCols = cols;
    rep.mRows = rows;
    int cw = cols ? mWidth / cols : 0, ch = rows ? mHeight / rows : 0;
    float iw = static_cast<float>(mWidth), ih = static_cast<float>(mHeight);
    uint8_t grid[kGrid * kGrid];
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            TriRep::Piece piece;
            piece.mCelRect = Rect(cw * col, ch * row, cw, ch);
            if (MakeTriRepGrid(bits, mWidth, piece.mCelRect, additive, grid)) {
                TriangulateTriRepGrid(grid, piece.mTriangles);
                float ox = static_cast<float>(piece.mCelRect.mX) / iw,
                      oy = static_cast<float>(piece.mCelRect.mY) / ih;
                float kx = static_cast<float>(cw) / iw, ky = static_cast<float>(ch) / ih;
                for (TriRep::Tri& t : piece.mTriangles)
                    for (TriRep::Vert& v : t.p) {
                        v.x = ox + kx * v.x;
                        v.y = oy + ky * v.y;
                    }
            }
            rep.mPieces.push_back(std::move(piece));
        }
    if (!rep.mPieces.empty()) list.push_back(std::move(rep));
    return true;
}

bool MemoryImage::BuildTriReps(bool force) {
    bool normal = true;
    if (mHasAlpha || mHasTrans) normal = BuildTriRep(mNormalTriRep, false, force);
    bool additive = BuildTriRep(mAdditiveTriRep, true, force);
    return normal && additive;
}

const TriRep* MemoryImage::PickTriRep(const TriRepList& list, float value) {
    if (list.empty() || !(value > 0.001f)) return nullptr;
    return &list.back();
}

void MemoryImage::FindCelTriRep(const Image* image, const TriRep& rep, std::vector<TriRep::Tri>& out,
                                const Rect& rect) {
    if (rep.mPieces.empty() || rep.mCols != image->mNumCols || rep.mRows != image->mNumRows) return;
    int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    if (rect.mWidth != cw || rect.mHeight != ch || cw <= 0 || ch <= 0) return;
    int col = rect.mX / cw, row = rect.mY / ch;
    if (col < 0 || row < 0 || col >= rep.mCols || row >= rep.mRows) return;
    out = rep.mPieces[static_cast<size_t>(col + rep.mCols * row)].mTriangles;
}

} // namespace Sorvan
