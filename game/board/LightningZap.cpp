#include "game/board/LightningZap.h"

#include "framework/core/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RenderDevice.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

const Color LightningColors[8] = {Color(255, 32, 32), Color(255, 255, 255), Color(0, 255, 0),
                                  Color(255, 255, 0), Color(255, 0, 255),   Color(255, 128, 0),
                                  Color(0, 128, 255), Color(0, 0, 0)};

namespace {

float BoardAlphaWithPause(const Board* board) {
    if (!board) return 1.0f;
    return const_cast<Board*>(board)->GetBoardAlpha() * (1 - board->game->pauseFade);
}

Color ZapColor(int colour) {
    return colour >= 0 && colour < 8 ? LightningColors[colour] : Color::White;
}

TriVertex Vertex(float x, float y, float u, float v) {
    TriVertex t;
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    return t;
}

// Draws the quad (a, b, c, d) additively: on a 3-D device as two textured triangles in screen
// coordinates, otherwise through the software textured quad, which adds the translation itself.
void DrawAdditiveQuad(Graphics* g, MemoryImage* image, const TriVertex quad[4], const Color& color) {
    if (!image) return;
    if (Graphics3D* g3 = g->Get3D()) {
        TriVertex tris[2][3] = {{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}};
        for (auto& tri : tris)
            for (TriVertex& v : tri) {
                v.x += g->mTransX;
                v.y += g->mTransY;
            }
        g3->SetTextureWrap(0, true);
        g->DrawTrianglesTexAdditive(image, tris, 2, color, 0, 0);
    } else {
        TriVertex tris[2][3] = {{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}};
        g->PushState();
        g->SetDrawMode(1);
        g->SetColor(color);
        g->DrawTexturedQuad(image, tris);
        g->PopState();
    }
}

} // namespace

LightningStrand::LightningStrand(LightningZap* owner, float ax, float ay, float bx, float by, float d, bool t,
                                 int r, int g, int b, int a)
    : zap(owner), x1(ax), y1(ay), x2(bx), y2(by), duration(d), color(r, g, b, a), thick(t) {
    float dx = x2 - x1, dy = y2 - y1;
    angle = std::atan2(dy, dx);
    length = std::sqrt(dx * dx + dy * dy);
    Update();
}

void LightningStrand::Update() {
    ++updateCount;
    time += TWEAK_FLOAT(2, 0.1f);
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::max(TWEAK_FLOAT(3, 1.0f), std::sqrt(dx * dx + dy * dy));
    float w = thick ? TWEAK_FLOAT(4, 80.0f) : TWEAK_FLOAT(5, 80.0f);
    float px = w * dy / len, py = w * dx / len;
    if (updateCount % TWEAK_INT(6, 5) == 0) {
        left.clear();
        right.clear();
        int cels = IMAGE_LIGHTNING ? IMAGE_LIGHTNING->GetCelCount() : 1;
        cel = Rand() % (cels > 0 ? cels : 1);
        int celHeight = IMAGE_LIGHTNING ? IMAGE_LIGHTNING->GetCelHeight() : 0;
        int n = celHeight > 0
                    ? static_cast<int>(std::max(1.0f, TWEAK_FLOAT(7, 0.5f) * ScaleForArtResF(length) /
                                                          static_cast<float>(celHeight)) +
                                       1)
                    : 2;
        for (int i = 0; i < n; ++i) {
            float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
            int f = 1;
            if (i != 0 && i != n - 1)
                f = std::max(TWEAK_INT(8, 80), static_cast<int>(TWEAK_FLOAT(9, 160.0f) * time / duration));
            float x = x1 + t * dx + static_cast<float>(f / 2) - static_cast<float>(Rand() % f);
            float y = y1 + t * dy + static_cast<float>(f / 2) - static_cast<float>(Rand() % f);
            left.push_back({x - px, y + py});
            right.push_back({x + px, y - py});
        }
    }
    progress = time / duration;
    if (progress >= 1) done = true;
}

void LightningStrand::Draw(Graphics* g) {
    float a = std::clamp((1 - progress) * 8, 0.0f, 1.0f) * BoardAlphaWithPause(zap ? zap->owner : nullptr);
    bool threeD = g->Get3D() != nullptr;
    int glowAlpha =
        std::min(255, static_cast<int>((threeD ? TWEAK_FLOAT(14, 800.0f) : TWEAK_FLOAT(21, 800.0f)) * a));
    int coreAlpha =
        std::min(255, static_cast<int>((threeD ? TWEAK_FLOAT(18, 800.0f) : TWEAK_FLOAT(25, 800.0f)) * a));
    float widen = threeD ? TWEAK_FLOAT(12, 0.0f) : TWEAK_FLOAT(19, 0.0f);
    Color core((color.mRed + (threeD ? TWEAK_INT(15, 255) : TWEAK_INT(22, 255))) / 2,
               (color.mGreen + (threeD ? TWEAK_INT(16, 255) : TWEAK_INT(23, 255))) / 2,
               (color.mBlue + (threeD ? TWEAK_INT(17, 255) : TWEAK_INT(24, 255))) / 2, coreAlpha);
    Color glow(color.mRed, color.mGreen, color.mBlue, glowAlpha);
    int cels = IMAGE_LIGHTNING ? std::max(1, IMAGE_LIGHTNING->GetCelCount()) : 1;
    float u0 = static_cast<float>(cel) / static_cast<float>(cels) + TWEAK_FLOAT(10, 0.02f);
    float u1 = static_cast<float>(cel + 1) / static_cast<float>(cels) + TWEAK_FLOAT(11, -0.02f);
    float ex = std::cos(angle + 1.5707964f) * widen, ey = std::sin(angle + 1.5707964f) * widen;
    g->SetColorizeImages(true);
    for (size_t i = 0; i + 1 < left.size(); ++i) {
        float v0 = static_cast<float>(i) / static_cast<float>(left.size() - 1);
        float v1 = static_cast<float>(i + 1) / static_cast<float>(left.size() - 1);
        TriVertex glowQuad[4] = {
            Vertex(ScaleForArtResF(left[i][0] - ex), ScaleForArtResF(left[i][1] - ey), 0, 0),
            Vertex(ScaleForArtResF(right[i][0] + ex), ScaleForArtResF(right[i][1] + ey), 1, 0),
            Vertex(ScaleForArtResF(right[i + 1][0] + ex), ScaleForArtResF(right[i + 1][1] + ey), 1, 1),
            Vertex(ScaleForArtResF(left[i + 1][0] - ex), ScaleForArtResF(left[i + 1][1] - ey), 0, 1)};
        DrawAdditiveQuad(g, IMAGE_GRITTYBLURRY, glowQuad, glow);
        TriVertex coreQuad[4] = {
            Vertex(ScaleForArtResF(left[i][0]), ScaleForArtResF(left[i][1]), u0, v0),
            Vertex(ScaleForArtResF(right[i][0]), ScaleForArtResF(right[i][1]), u1, v0),
            Vertex(ScaleForArtResF(right[i + 1][0]), ScaleForArtResF(right[i + 1][1]), u1, v1),
            Vertex(ScaleForArtResF(left[i + 1][0]), ScaleForArtResF(left[i + 1][1]), u0, v1)};
        DrawAdditiveQuad(g, IMAGE_LIGHTNING, coreQuad, core);
    }
    g->SetColorizeImages(false);
}

LightningZap::LightningZap(Board* screen, Piece* gem, int zapKind)
    : Zap(screen->game, gem, zapKind), owner(screen) {
    if (kind == 7) return;
    Color c = ZapColor(color);
    const int offsets[3] = {-kCellSize, 0, kCellSize};
    for (int k = 0; k < 3; ++k) {
        int offset = offsets[k];
        if (kind != 6 && offset != 0) continue;
        int y = static_cast<int>(gem->y) + 64 + offset;
        if (kind != 1 && y >= kBoardTop && y < kBoardTop + 8 * kCellSize)
            strands.push_back(new LightningStrand(
                this, static_cast<float>(std::max(kBoardLeft, cx - range * kCellSize - 64)),
                static_cast<float>(y),
                static_cast<float>(std::min(kBoardLeft + 8 * kCellSize, cx + range * kCellSize + 64)),
                static_cast<float>(y), TWEAK_FLOAT(32, 10.0f), kind == 6, c.mRed, c.mGreen, c.mBlue,
                c.mAlpha));
        int x = static_cast<int>(gem->x) + 64 + offset;
        if (kind != 0 && x >= kBoardLeft && x < kBoardLeft + 8 * kCellSize)
            strands.push_back(new LightningStrand(
                this, static_cast<float>(x),
                static_cast<float>(std::max(kBoardTop, cy - range * kCellSize - 64)), static_cast<float>(x),
                static_cast<float>(std::min(kBoardTop + 8 * kCellSize, cy + range * kCellSize + 64)),
                TWEAK_FLOAT(33, 10.0f), kind == 6, c.mRed, c.mGreen, c.mBlue, c.mAlpha));
    }
}

LightningZap::~LightningZap() {
    for (LightningStrand* s : strands)
        delete s;
}

void LightningZap::StepStrands() {
    for (LightningStrand* s : strands)
        s->Update();
}

void LightningZap::JitterArcs() {
    float jitter = GetBoardHost().Is3DInUse() ? TWEAK_FLOAT(44, 32.0f) : TWEAK_FLOAT(45, 24.0f);
    for (LightningArc* arc : arcs) {
        if (updateCount % 4 == 0) {
            float sx = arc->points[0][0], sy = arc->points[0][1];
            float ex = arc->points[14][0], ey = arc->points[14][1];
            float s = std::max(0.0f, 1 - (1 - arc->time) * 3);
            for (int p = 0; p < 8; ++p) {
                float k = static_cast<float>(p) / 7;
                float bend = 1 - std::fabs(1 - 2 * k);
                float mx = k * ex + (1 - k) * sx + bend * (arc->bulgeX * s + RandSigned() * 40);
                float my = k * ey + (1 - k) * sy + bend * (arc->bulgeY * s + RandSigned() * 40);
                if (p == 0 || p == 7) {
                    arc->points[2 * p] = {mx, my};
                    arc->points[2 * p + 1] = {mx, my};
                } else {
                    arc->points[2 * p] = {mx + RandSigned() * jitter, my + RandSigned() * jitter};
                    arc->points[2 * p + 1] = {mx + RandSigned() * jitter, my + RandSigned() * jitter};
                }
            }
        }
    }
}

void LightningZap::Draw(Graphics* g) {
    float sx = ScaleForArtResF(static_cast<float>(cx)), sy = ScaleForArtResF(static_cast<float>(cy));
    if (flashAAlpha.IsSet() && flashAAlpha.GetValue() != 0) {
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(flashAAlpha.GetValue() * 255)));
        float s = static_cast<float>(flashA.GetValue());
        DrawImageCenteredScaled(IMAGE_BOOM_NOVA, g, sx, sy, s, s);
        g->SetColorizeImages(false);
    }
    if (flashBAlpha.IsSet() && flashBAlpha.GetValue() != 0) {
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(flashBAlpha.GetValue() * 255)));
        float s = static_cast<float>(flashB.GetValue());
        DrawImageCenteredScaled(IMAGE_BOOM_NUKE, g, sx, sy, s, s);
        g->SetColorizeImages(false);
    }
    for (LightningStrand* s : strands)
        s->Draw(g);
    if (kind != 7) return;
    // A Vevoziziza swapped with a Vevoziziza strikes every colour; its arcs are white.
    Color base = ZapColor(targetColor);
    bool threeD = g->Get3D() != nullptr;
    for (LightningArc* arc : arcs) {
        float intensity = BoardAlphaWithPause(owner) * std::min(1.0f, (1 - arc->time) * 8);
        Color tint(static_cast<int>(static_cast<float>(base.mRed) * intensity),
                   static_cast<int>(static_cast<float>(base.mGreen) * intensity),
                   static_cast<int>(static_cast<float>(base.mBlue) * intensity));
        int grey = static_cast<int>(intensity * 255);
        Color centre(grey, grey, grey);
        for (int p = 0; p + 1 < 8; ++p) {
            float u0 = static_cast<float>(p) / 7, u1 = static_cast<float>(p + 1) / 7;
            const auto& a0 = arc->points[2 * p];
            const auto& b0 = arc->points[2 * p + 1];
            const auto& a1 = arc->points[2 * p + 2];
            const auto& b1 = arc->points[2 * p + 3];
            if (threeD) {
                TriVertex quad[4] = {Vertex(ScaleForArtResF(a0[0]), ScaleForArtResF(a0[1]), u0, 0),
                                     Vertex(ScaleForArtResF(b0[0]), ScaleForArtResF(b0[1]), u0, 1),
                                     Vertex(ScaleForArtResF(b1[0]), ScaleForArtResF(b1[1]), u1, 1),
                                     Vertex(ScaleForArtResF(a1[0]), ScaleForArtResF(a1[1]), u1, 0)};
                DrawAdditiveQuad(g, IMAGE_LIGHTNING_TEX, quad, tint);
                DrawAdditiveQuad(g, IMAGE_LIGHTNING_CENTER, quad, centre);
            } else {
                Point pts[4] = {
                    {static_cast<int>(ScaleForArtResF(a0[0])), static_cast<int>(ScaleForArtResF(a0[1]))},
                    {static_cast<int>(ScaleForArtResF(b0[0])), static_cast<int>(ScaleForArtResF(b0[1]))},
                    {static_cast<int>(ScaleForArtResF(b1[0])), static_cast<int>(ScaleForArtResF(b1[1]))},
                    {static_cast<int>(ScaleForArtResF(a1[0])), static_cast<int>(ScaleForArtResF(a1[1]))}};
                g->PushState();
                g->SetDrawMode(1);
                for (const Color& c : {tint, centre}) {
                    g->SetColor(c);
                    Point t1[3] = {pts[0], pts[1], pts[2]};
                    Point t2[3] = {pts[0], pts[2], pts[3]};
                    g->FillPolygon(t1, true);
                    g->FillPolygon(t2, true);
                }
                g->PopState();
            }
        }
    }
}

} // namespace Sorvan
