#include "framework/anim/PIEffect.h"
#include "framework/anim/PIEffectDef.h"
#include "framework/display/RTPoolRef.h"
#include "framework/display/RenderEffectPass.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "game/board/BoardDrawUtil.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

using namespace BoardDraw;

namespace {

constexpr int kAdditive = Graphics::DRAWMODE_ADDITIVE;
constexpr int kNormal = Graphics::DRAWMODE_NORMAL;

const Color kMultiplierDarkTint[7] = {Color(128, 0, 0),  Color(96, 96, 96), Color(0, 128, 0),
                                      Color(128, 80, 0), Color(128, 0, 96), Color(160, 64, 0),
                                      Color(0, 64, 160)};
const Color kStarTint[7] = {Color(255, 255, 255), Color(192, 192, 192), Color(32, 192, 32),
                            Color(224, 192, 32),  Color(255, 255, 255), Color(255, 160, 32),
                            Color(255, 255, 255)};

Color GemTint(int colour) {
    return BoardArt::ValidColour(colour) ? GemTintColors[colour + 1] : GemTintColors[0];
}

Color WithAlpha(Color c, float alpha) {
    c.mAlpha = static_cast<int>(alpha);
    return c;
}

// The picture at its manifest offset: (ScaleForArtRes(x - 160), ScaleForArtRes(y)).
Point OffsetPlace(const BoardArt& art, const MemoryImage* image) {
    Point o = art.Offset(image);
    return Point{ScaleForArtRes(o.mX - 160), ScaleForArtRes(o.mY)};
}

void DrawAtOffset(Graphics* g, const BoardArt& art, MemoryImage* image) {
    if (!image) return;
    Point p = OffsetPlace(art, image);
    g->DrawImage(image, p.mX, p.mY);
}

// Cel count of every gem, shadow and normal strip: that of the red strip.
int GemCels(const BoardArt& art) {
    MemoryImage* red = art.gems[0];
    return red ? std::max(1, red->GetCelCount()) : 1;
}

// Scaling by z about (cx, cy).
Matrix3 ScaleAbout(float z, float cx, float cy) {
    Matrix3 m;
    m.Translate(-cx, -cy);
    m.Scale(z, z);
    m.Translate(cx, cy);
    return m;
}

Rect ScaleRectAbout(float sx, float sy, float cx, float cy, const Rect& r) {
    return Rect(
        static_cast<int>(cx + static_cast<float>(static_cast<int>(sx * (static_cast<float>(r.mX) - cx)))),
        static_cast<int>(cy + static_cast<float>(static_cast<int>(sy * (static_cast<float>(r.mY) - cy)))),
        static_cast<int>(static_cast<float>(r.mWidth) * sx),
        static_cast<int>(static_cast<float>(r.mHeight) * sy));
}

int SpinCel(const BoardArt& art, float spin) {
    int n = GemCels(art);
    return std::clamp(static_cast<int>(std::min(static_cast<float>(n) * spin, static_cast<float>(n - 1))), 0,
                      n - 1);
}

// The level bar's particles emit over rect: every emitter of the first layer maps the bounding box of its
// authored points onto it through its transform and offset.
void FitEmittersToRect(PIEffect* effect, const Rect& rect) {
    PILayer* layer = effect->GetLayerCount() > 0 ? effect->GetLayer(0) : nullptr;
    if (!layer) return;
    for (PIEmitter& emitter : layer->emitters) {
        if (!emitter.def || emitter.def->points.empty()) continue;
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        for (const PIPath& path : emitter.def->points) {
            PIPath copy = path;
            PointD p = copy.GetPosition(0);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        double sx = x1 > x0 ? rect.mWidth / (x1 - x0) : 1.0;
        double sy = y1 > y0 ? rect.mHeight / (y1 - y0) : 1.0;
        Matrix3 m;
        m.m[0][0] = static_cast<float>(sx);
        m.m[1][1] = static_cast<float>(sy);
        emitter.SetTransform(m);
        emitter.SetOffset(rect.mX - x0 * sx, rect.mY - y0 * sy);
    }
}

// The device whose render effects the board uses: a 3-D display with 4-4-4-4 textures; else null, and
// the scene is drawn without lighting, blending or blur.
Graphics3D* EffectsOf(Graphics* g) {
    Graphics3D* g3 = g->Get3D();
    return g3 && g3->SupportsTextureFormat4444() ? g3 : nullptr;
}

void SetParams(RenderEffect* effect, const char* name, float a, float b, float c, float d) {
    const float values[4] = {a, b, c, d};
    RenderEffectPass::SetVector(effect, name, values, 4);
}

// A spinning gem's cel. Between two cels the frame-blending effect (when given) fades toward the next
// one, so the spin turns smoothly.
void DrawSpinningGem(Graphics* g, GraphicsRecorder* rec, MemoryImage* strip, int x, int y, float spin,
                     Graphics3D* effects) {
    int n = std::max(1, strip->GetCelCount());
    float e = static_cast<float>(n) * spin;
    int i = static_cast<int>(e);
    float u = e - static_cast<float>(i);
    RenderEffect* blend = effects && u != 0 && i < n ? effects->GetEffect(EFFECT_FRAME_INTERP) : nullptr;
    if (!blend) {
        rec->DrawImageCel(g, strip, x, y, std::clamp(std::min(i, n - 1), 0, n - 1));
        return;
    }
    Rect from = strip->GetCelRect(i), to = strip->GetCelRect((i + 1) % n);
    SetParams(blend, "Params", static_cast<float>(to.mX - from.mX) / static_cast<float>(strip->mWidth),
              static_cast<float>(to.mY - from.mY) / static_cast<float>(strip->mHeight), u, 0);
    // Recorded once: a rewind shows the cel without the effect.
    for (RenderEffectPass pass(blend, g); pass.mPass < pass.mPassCount; pass.NextPass())
        if (pass.mPass == 0)
            rec->DrawImageCel(g, strip, x, y, i);
        else
            g->DrawImageCel(strip, x, y, i);
}

// The row or column (0..7) of an art coordinate along an axis starting at `first`; -1 outside.
int CellAlong(int v, int first) {
    return v >= first && v < first + 8 * kCellSize ? (v - first) / kCellSize : -1;
}

// The gem's normal map lit by the lights near it, the bolts in the neighbouring rows and columns and the
// sun sweep: each light an additive draw through all passes of its effect. Only on a fully opaque board.
void DrawGemLighting(Board& board, Graphics* g, Graphics3D* effects, Piece* gem) {
    const BoardArt& art = GetBoardArt();
    MemoryImage* normal = BoardArt::ValidColour(gem->colour) ? art.gemsNormal[gem->colour] : nullptr;
    if (!normal || board.GetGemAlpha() < 1 || normal->mWidth <= 0 || normal->mHeight <= 0) return;
    Rect cel = normal->GetCelRect(SpinCel(art, gem->spin));
    float w = static_cast<float>(normal->mWidth), h = static_cast<float>(normal->mHeight);
    float cx = static_cast<float>(cel.mX), cy = static_cast<float>(cel.mY);
    float px = ScaleForArtResF(gem->x), py = ScaleForArtResF(gem->y);
    auto draw = [&](RenderEffect* effect) {
        for (RenderEffectPass pass(effect, g); pass.mPass < pass.mPassCount; pass.NextPass())
            g->DrawImageSrcF(normal, px, py, cel);
    };
    g->PushState();
    g->SetColorizeImages(true);
    g->SetDrawMode(kAdditive);
    RenderEffect* light =
        board.effectsAbove && !board.game->streamPlayback ? effects->GetEffect(EFFECT_GEM_LIGHT) : nullptr;
    if (light) {
        auto [first, last] = board.effectsAbove->effects.equal_range(FX_LIGHT);
        for (auto it = first; it != last; ++it) {
            const Effect* e = it->second;
            float dx = gem->x + 64 - e->x, dy = gem->y + 64 - e->y;
            if (e->dead || e->lightTag == gem->id || e->scale * e->scale < dx * dx + dy * dy) continue;
            g->SetColor(e->color);
            SetParams(light, "LightPosition", (ScaleForArtResF(e->x) - px + cx) / w,
                      (ScaleForArtResF(e->y) - py + cy) / h, e->z, 0);
            SetParams(light, "LightParams", e->alpha, e->param0, e->param1, 0);
            draw(light);
        }
    }
    RenderEffect* sun = effects->GetEffect(EFFECT_GEM_SUN);
    g->SetColor(Color::White);
    for (Zap* zap : board.game->zaps) {
        if (!sun) break;
        float b = static_cast<float>(zap->flash.PeekValue());
        bool rows = zap->kind != 1 && zap->kind != 7, columns = zap->kind != 0 && zap->kind != 7;
        int dr = CellAlong(zap->cy, kBoardTop) - gem->row, dc = CellAlong(zap->cx, kBoardLeft) - gem->col;
        for (int j = 0; j < 2; ++j) {
            bool lit = j == 0 ? std::abs(dr) == 1 && rows : std::abs(dc) == 1 && columns;
            if (!lit || b == 0) continue;
            float o = TWEAK_FLOAT(382, -50.0f) * static_cast<float>(j == 0 ? dr : dc);
            SetParams(sun, "Params", (cx - o + 64) / w, (cy - o + 64) / h,
                      j == 1 ? TWEAK_FLOAT(386, 0.3f) * 0.5f : 0, j == 0 ? TWEAK_FLOAT(384, 0.3f) * 0.4f : 0);
            SetParams(sun, "SunVector", j == 1 ? TWEAK_FLOAT(387, 0.8f) * static_cast<float>(dc) * b : 0,
                      j == 0 ? TWEAK_FLOAT(385, 0.8f) * static_cast<float>(dr) * b : 0,
                      TWEAK_FLOAT(383, 0.3f) * b, 0);
            draw(sun);
        }
    }
    if (sun && board.sunSweep.IsSet() && !PeekFinished(board.sunSweep)) {
        int c = static_cast<int>(((gem->y + 64 - kBoardTop) + (gem->x + 64 - kBoardLeft)) * 0.707f);
        int d = static_cast<int>(static_cast<double>(c) - board.sunSweep.PeekValue());
        if (std::abs(d) <= TWEAK_INT(388, 160)) {
            float fd = static_cast<float>(d);
            SetParams(sun, "Params", (cx - fd + 64) / w, (cy - fd + 64) / h, TWEAK_FLOAT(389, 0.05f) * 0.5f,
                      TWEAK_FLOAT(390, 0.05f) * 0.4f);
            float a = std::atan2(TWEAK_FLOAT(391, 20.0f), fd);
            SetParams(sun, "SunVector", -0.707f * std::cos(a), -0.707f * std::cos(a), std::sin(a), 0);
            draw(sun);
        }
    }
    g->PopState();
}

// The 3-D form of the playback picture: runs of colour down the screen's left column, which the rewind
// effect reads row by row as it redraws the screen.
void DrawPlaybackNoise3D(Board& board, Graphics* g, GraphicsRecorder* rec) {
    MersenneTwister& noise = board.effectRandom;
    Rect screen = ScreenRectOf(&board);
    int height = board.mHeight;
    uint32_t h = static_cast<uint32_t>(height > 0 ? height : 1);
    auto next = [&noise](int range) {
        return static_cast<int>(noise.Next() % static_cast<uint32_t>(std::max(range, 1)));
    };
    g->PushState();
    if (board.game->rewinding) {
        g->SetColor(Color::ColorARGB(TWEAK_INT(461, 0x201000)));
        g->FillRect(screen.mX, 0, 1, height);
        int d = rec && rec->HasOperations() ? board.game->recorderLayer - rec->GetFirstLayer() : 0;
        int n = std::min(d * TWEAK_INT(462, 5), TWEAK_INT(463, 50));
        g->SetColor(Color(255, 0, 0, TWEAK_INT(464, 40)));
        for (int i = 0; i < n; ++i) {
            int y = static_cast<int>(noise.Next() % h);
            g->FillRect(screen.mX, y, 1, next(TWEAK_INT(465, 30)) + TWEAK_INT(466, 30));
        }
        g->SetDrawMode(kAdditive);
        int m = std::min(d / TWEAK_INT(467, 3), TWEAK_INT(468, 5));
        g->SetColor(Color(0, 255, 0, TWEAK_INT(469, 64)));
        for (int i = 0; i < m; ++i) {
            int y = static_cast<int>(noise.Next() % h);
            g->FillRect(screen.mX, y, 1, next(TWEAK_INT(470, 10)) + TWEAK_INT(471, 2));
        }
    } else {
        g->SetColor(Color::ColorARGB(TWEAK_INT(472, 0)));
        g->FillRect(screen.mX, 0, 1, height);
        g->SetDrawMode(kAdditive);
        g->SetColor(Color(0, 255, 0, TWEAK_INT(475, 4)));
        for (int i = 0;; ++i) {
            if (i >= TWEAK_INT(474, 2) + next(TWEAK_INT(473, 3))) break;
            int y = static_cast<int>(noise.Next() % h);
            g->FillRect(screen.mX, y, 1, next(TWEAK_INT(476, 6)) + TWEAK_INT(477, 4));
        }
    }
    g->PopState();
    Graphics3D* effects = EffectsOf(g);
    RenderEffect* rewind = effects ? effects->GetEffect(EFFECT_REWIND) : nullptr;
    if (!rewind) return;
    RTPoolRef copyRef;
    MemoryImage* copy = copyRef.AcquireScreenCopy("Rewind");
    if (!copy) return;
    g->PushState();
    g->SetColor(Color::White);
    g->SetDrawMode(kNormal);
    for (RenderEffectPass pass(rewind, g); pass.mPass < pass.mPassCount; pass.NextPass())
        g->DrawImageDestSrc(screen, copy, Rect(0, 0, copy->mWidth, copy->mHeight));
    g->PopState();
    copyRef.Release();
}

} // namespace

void Board::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    if (fadeCurve.PeekValue() == 0) return;
    float z = static_cast<float>(exitZoom.PeekValue());
    bool zoom = z != 1;
    Graphics3D* g3 = zoom ? g->Get3D() : nullptr;
    if (g3) g3->PushTransform(ScaleAbout(z, static_cast<float>(mWidth) / 2, static_cast<float>(mHeight) / 2));
    Widget::DrawAll(flagsMod, g);
    // The board's own overlay is drawn inside the zoom.
    if (zoom && mWidgetManager) mWidgetManager->FlushOverlays(10);
    if (g3) g3->PopTransform();
}

void Board::Draw(Graphics* g) {
    BoardArt& art = GetBoardArt();
    FillBoardArtFromResources(art);
    QueueOverlay(1);
    if (boardSlide.PeekValue() >= 1 && game->gameOverTicks > 0) return;
    g->SetColorizeImages(true);
    float a = static_cast<float>(fadeCurve.PeekValue());
    // The PLAY ball shows the board's backdrop; its picture flashes over a restarting board, as large as
    // the backdrop draws it (a still picture of half the backdrop's height is drawn doubled).
    if (float flash = static_cast<float>(restartFlash.PeekValue()); flash != 0)
        if (MemoryImage* picture = background ? background->GetFlatImage() : nullptr) {
            g->PushState();
            g->SetDrawMode(kAdditive);
            g->SetColor(WhiteAlpha(flash * 255));
            const int x = ScaleForArtRes(TWEAK_INT(507, -160)), y = ScaleForArtRes(TWEAK_INT(508, 0));
            if (picture->mHeight >= ScaleForArtRes(1200))
                g->DrawImage(picture, x, y);
            else
                g->DrawImageStretched(picture, x, y, picture->mWidth * 2, picture->mHeight * 2);
            g->PopState();
        }

    g->PushState();
    g->Translate(static_cast<int>(static_cast<float>(boardSlide.PeekValue()) *
                                  static_cast<float>(ScaleForArtRes(1260))),
                 0);
    float z = game->zurazod;
    float s = std::sin(TWEAK_FLOAT(509, 60.0f) * z);
    float k = std::min(5 * z, 1.0f);
    auto blend = [k](float base, float target) {
        return static_cast<int>(base + (static_cast<float>(static_cast<int>(target)) - base) * k);
    };
    Color even(blend(6, TWEAK_FLOAT(511, 180)), blend(6, TWEAK_FLOAT(512, 100) + TWEAK_FLOAT(513, 14) * s),
               blend(6, TWEAK_FLOAT(514, 48) + TWEAK_FLOAT(515, 8) * s),
               blend(TWEAK_FLOAT(510, 160) * a, TWEAK_FLOAT(516, 200) * a));
    Color odd(blend(24, TWEAK_FLOAT(518, 160)), blend(24, TWEAK_FLOAT(519, 90) + TWEAK_FLOAT(520, 12) * s),
              blend(24, TWEAK_FLOAT(521, 40) + TWEAK_FLOAT(522, 7) * s),
              blend(TWEAK_FLOAT(517, 160) * a, TWEAK_FLOAT(523, 200) * a));
    for (int r = 0; r < 8; ++r) {
        int b = kBoardTop + kCellSize * (r + 1);
        for (int c = 0; c < 8; ++c) {
            int x = ScaleForArtRes(kBoardLeft + kCellSize * c),
                xr = ScaleForArtRes(kBoardLeft + kCellSize * (c + 1));
            g->SetColor((c + r) % 2 == 0 ? even : odd);
            g->FillRect(x, ScaleForArtRes(b - kCellSize), xr - x,
                        ScaleForArtRes(b) - ScaleForArtRes(b - kCellSize));
        }
    }
    g->PopState();
    g->SetColor(Color::White);

    if (coinSlotCurve.IsSet() && coinSlotCurve.PeekValue() > 0 && art.coinSlot) {
        float scale =
            TWEAK_FLOAT(524, 0.5f) * static_cast<float>(coinSlotCurve.PeekValue()) + TWEAK_FLOAT(525, 0.5f);
        g->PushState();
        g->Translate(static_cast<int>(static_cast<float>(boardSlide.PeekValue()) *
                                      static_cast<float>(ScaleForArtRes(-700))),
                     0);
        Point o = art.Offset(art.coinSlot);
        int sx = ScaleForArtRes(o.mX - 160), sy = ScaleForArtRes(o.mY);
        int cw = art.coinSlot->GetCelWidth();
        g->SetScale(scale, scale, static_cast<float>(sx + cw / 2),
                    static_cast<float>(ScaleForArtRes(TWEAK_INT(526, 400)) + sy));
        g->DrawImage(art.coinSlot, sx, sy);
        DrawAtOffset(g, art, art.coinCatcher);
        GetBoardHost().DrawCoinCounter(sx + cw / 2, g, std::max(game->coinsShown, 0),
                                       ScaleForArtRes(TWEAK_INT(527, 100)) + sy, false);
        g->PopState();
    }
    if (!game->watchingWebReplay) DrawSidePanels(g);
}

void Board::DrawCounters(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    float a = static_cast<float>(fadeCurve.PeekValue());
    float ga = GetGemAlpha();
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(a * 255));
    RenderSpeedImage();

    g->PushState();
    g->Translate(static_cast<int>(static_cast<float>(boardSlide.PeekValue()) *
                                  static_cast<float>(ScaleForArtRes(1260))),
                 0);
    DrawLevelBar(g);
    DrawFrame(g);
    if (speedEffects[1]) speedEffects[1]->Draw(g);
    GraphicsRecorder* rec = GetGraphicsRecorder();
    // Record each tick's picture once, however many frames show it; a rewind shows only the recording.
    drawRecording = recorderRecordRequested && rec == gGraphicsRecorder &&
                    (!rec->HasOperations() || rec->GetLastLayer() < game->tickCount);
    rec->mRecording = drawRecording;
    rec->mCurrentLayer = game->tickCount;
    rec->mSuppressDirectDraw = game->rewinding;
    DrawPieces(g, false);
    rec->mRecording = false;
    rec->mSuppressDirectDraw = false;
    if (speedEffects[2]) speedEffects[2]->Draw(g);
    g->PopState();

    if (art.hintArrow) {
        for (Piece* gem : game->grid) {
            if (!gem) continue;
            float v = static_cast<float>(gem->hintArrowCurve.PeekValue());
            if (v == 0) continue;
            g->SetColor(WhiteAlpha(ga * v * 255));
            Transform t;
            t.Translate(0, ScaleForArtResF(static_cast<float>(gem->hintDistanceCurve.PeekValue())));
            const int dx[4] = {1, 0, 0, 0}, dy[4] = {0, 0, 0, 1};
            for (int k = 0; k < 4; ++k) {
                g->DrawImageTransform(art.hintArrow, t,
                                      ScaleForArtResF(gem->x + 64 + static_cast<float>(dx[k])),
                                      ScaleForArtResF(gem->y + 64 + static_cast<float>(dy[k])));
                t.RotateDeg(90);
            }
        }
    }
    g->SetColor(WhiteAlpha(a * 255));
}

void Board::DrawFrame(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    float a = static_cast<float>(fadeCurve.PeekValue());
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(a * 255));
    DrawAtOffset(g, art, art.topFrame);
    DrawAtOffset(g, art, art.bottomFrame);
    int left = game->GetTicksLeft();
    if (game->GetTimeLimit() == 0 || left < 0 || left >= 1000) return;
    float p = static_cast<float>(1000 - left) / 1000;
    if (left == 0)
        p = static_cast<float>(std::max(0, game->GetTimeLimit() * 100 - game->activeTicks + 450)) / 200;
    if (game->streamPlayback) p = 0;
    int v = static_cast<int>(
        GetGemAlpha() *
        ((std::sin(TWEAK_FLOAT(417, 0.15f) * static_cast<float>(game->tickCount)) * 127 + 127) * p));
    g->PushState();
    g->SetDrawMode(kAdditive);
    g->SetColor(Color(v, v, v));
    DrawAtOffset(g, art, art.topFrameGlow);
    DrawAtOffset(g, art, art.bottomFrameGlow);
    g->PopState();
}

void Board::DrawLevelBar(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    float a = static_cast<float>(fadeCurve.PeekValue());
    float a4 = a * a * a * a;
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(a * static_cast<float>(TWEAK_INT(418, 255))));
    MemoryImage* back = art.bottomFrameBack;
    if (!back) return;
    Point p = OffsetPlace(art, back);
    Rect r(p.mX, p.mY, back->GetCelWidth(), back->GetCelHeight());
    g->DrawImage(back, r.mX, r.mY);
    Color fill(TWEAK_INT(419, 64), TWEAK_INT(420, 32), TWEAK_INT(421, 8),
               static_cast<int>(static_cast<float>(TWEAK_INT(422, 255)) * a4));
    float pulse = static_cast<float>(timeBarPulse.PeekValue());
    if (pulse > 0) {
        g->PushState();
        g->SetDrawMode(kAdditive);
        g->SetColor(WhiteAlpha(static_cast<float>(TWEAK_INT(423, 255)) * GetGemAlpha() * a4 * pulse));
        g->DrawImage(back, r.mX, r.mY);
        g->PopState();
    }
    r.mWidth = static_cast<int>(static_cast<float>(r.mWidth) * game->scoreAnim);
    g->SetColor(fill);
    g->FillRectR(r);
    if (PIEFFECT_LEVELBAR) {
        PIEffect* effect = PIEFFECT_LEVELBAR;
        Matrix3 saved = effect->mDrawTransform;
        g->PushState();
        FitEmittersToRect(effect, r);
        if (g->Get3D()) {
            // The device zooms the board as it leaves; the bar's sparks and their clip follow it.
            float z = static_cast<float>(exitZoom.PeekValue());
            float cx = static_cast<float>(ScaleForArtRes(960)), cy = static_cast<float>(ScaleForArtRes(600));
            r = ScaleRectAbout(z, z, cx, cy, r);
            effect->SetDrawTransform(ScaleAbout(z, cx, cy));
        }
        g->ClipRectR(r);
        g->SetColor(WhiteAlpha(static_cast<float>(TWEAK_INT(424, 255)) * a4));
        effect->Draw(g);
        g->PopState();
        effect->SetDrawTransform(saved);
    }
}

void Board::DrawPieces(Graphics* g, bool aboveDim) {
    const BoardArt& art = GetBoardArt();
    auto inSwap = [this](const Piece* gem) {
        for (const SwapAnim& swap : game->swapAnims)
            if (swap.pieceA == gem || swap.pieceB == gem) return true;
        return false;
    };
    g->PushState();
    uint32_t bits = ~0u;
    if (aboveDim) {
        bits = 0;
        for (Zap* zap : game->zaps)
            if (zap->kind == 7 && zap->color >= -1 && zap->color < 7) bits |= 1u << (zap->color + 1);
    } else {
        for (Piece* gem : game->grid) {
            if (!gem || (gem->kind & KIND_DIVUR_ADAZ)) continue;
            if (inSwap(gem) || gem->spin != 0 || (gem->kind & 0x25) || gem->IsBoostButton())
                DrawPieceShadow(g, gem);
        }
        if (effectsBelow) {
            g->PushState();
            effectsBelow->Draw(g);
            g->PopState();
        }
    }
    for (Piece* gem : game->grid) {
        if (!gem || inSwap(gem)) continue;
        if (!aboveDim) {
            DrawPiece(g, gem, 1.0f);
        } else if ((gem->lightningProgress > 0 ||
                    (gem->colour >= -1 && gem->colour < 7 && (bits & (1u << (gem->colour + 1))))) &&
                   !gem->IsBoostButton()) {
            DrawPiece(g, gem, 1.0f);
        }
    }
    for (SwapAnim& swap : game->swapAnims) {
        float c = static_cast<float>(swap.wobble.PeekValue());
        if (swap.pieceB) DrawPiece(g, swap.pieceB, 1 - c);
        if (swap.pieceA) DrawPiece(g, swap.pieceA, 1 + c);
    }
    if (highlightCol != -1 && !game->FindSelectedPiece() && art.selector) {
        g->SetColorizeImages(true);
        g->SetColor(WhiteAlpha(GetGemAlpha() * 255));
        GetGraphicsRecorder()->DrawImage(art.selector, g,
                                         ScaleForArtRes(kBoardLeft + kCellSize * highlightCol),
                                         ScaleForArtRes(kBoardTop + kCellSize * highlightRow));
    }
    g->PopState();
}

void Board::DrawPieceShadow(Graphics* g, Piece* gem) {
    const BoardArt& art = GetBoardArt();
    float s = static_cast<float>(gem->scaleCurve.PeekValue() * gem->hintPulseCurve.PeekValue());
    int x0 = static_cast<int>(gem->x + gem->shakeX), y0 = static_cast<int>(gem->y + gem->shakeY);
    GraphicsRecorder* rec = GetGraphicsRecorder();
    g->PushState();
    if (s != 1) rec->SetScale(g, s, s, ScaleForArtResF(gem->x + 64), ScaleForArtResF(gem->y + 64));
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(static_cast<float>(gem->alphaCurve.PeekValue()) * 255 * GetGemAlpha()));
    if (gem->IsBoostButton()) {
        if (MemoryImage* shadow = art.boostButtonShadow)
            rec->DrawImageF(
                shadow, g,
                ScaleForArtResF(gem->x + 64 + gem->shakeX) - static_cast<float>(shadow->mWidth) / 2,
                ScaleForArtResF(gem->y + 64 + gem->shakeY) - static_cast<float>(shadow->mHeight) / 2);
    } else if (MemoryImage* shadow = art.GemShadow(gem->colour)) {
        rec->DrawImageCel(g, shadow, ScaleForArtRes(x0), ScaleForArtRes(y0), SpinCel(art, gem->spin));
    }
    g->PopState();
}

void Board::DrawPiece(Graphics* g, Piece* gem, float scale) {
    const BoardArt& art = GetBoardArt();
    GraphicsRecorder* rec = GetGraphicsRecorder();
    float ga = GetGemAlpha();
    float alpha = static_cast<float>(gem->alphaCurve.PeekValue());
    float s = static_cast<float>(gem->scaleCurve.PeekValue());
    if (gem->kind & KIND_MULTIPLIER)
        s += ScaleForArtResF(TWEAK_FLOAT(402, 0.25f)) * static_cast<float>(multiplierPulse.PeekValue());
    s *= scale;
    int x0 = static_cast<int>(gem->x + gem->shakeX), y0 = static_cast<int>(gem->y + gem->shakeY);
    float cx = ScaleForArtResF(gem->x + 64), cy = ScaleForArtResF(gem->y + 64);
    int appCount = GetAppUpdateCount();
    Graphics3D* threeD = g->Get3D();
    Graphics3D* effects = EffectsOf(g);

    g->PushState();
    if (s != 1) rec->SetScale(g, s, s, cx, cy);
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(ga * alpha * 255));
    if (gem->kind & KIND_VEVOZIZIZA) {
        int cel = appCount / TWEAK_INT(401, 5) % 60;
        g->SetColor(WhiteAlpha(ga * 255));
        if (art.vevozizizaFrame)
            rec->DrawImageCel(g, art.vevozizizaFrame, ScaleForArtRes(x0 - 16), ScaleForArtRes(y0 - 16), cel);
        g->SetDrawMode(kAdditive);
        if (art.vevozizizaColorGlow)
            rec->DrawImageCel(g, art.vevozizizaColorGlow, ScaleForArtRes(x0 - 16), ScaleForArtRes(y0 - 16),
                              cel);
        g->SetDrawMode(kNormal);
        g->SetColor(Color::White);
    } else if (gem->IsBoostButton()) {
        if (MemoryImage* face = art.boostButtonFace) {
            int fx = static_cast<int>(cx) - face->mWidth / 2, fy = static_cast<int>(cy) - face->mHeight / 2;
            g->DrawImage(face, fx, fy);
            if (!game->timeUp && !game->replaying && mWidgetManager && art.boostButtonGlow) {
                int art1200 = GetArtRes();
                int mx = (mWidgetManager->mLastMouseX - mX) * 1200 / art1200;
                int my = (mWidgetManager->mLastMouseY - mY) * 1200 / art1200;
                int gx = static_cast<int>(gem->x), gy = static_cast<int>(gem->y);
                if (mx >= gx && mx < gx + kCellSize && my >= gy && my < gy + kCellSize)
                    g->DrawImage(art.boostButtonGlow, fx, fy);
            }
        }
        if (gem->kind & KIND_SCRAMBLER) {
            if (MemoryImage* arrows = art.scrambleArrows) {
                g->PushState();
                g->SetDrawMode(kAdditive);
                g->DrawImageCel(arrows, static_cast<int>(cx) - arrows->GetCelWidth() / 2,
                                static_cast<int>(cy) - arrows->GetCelHeight() / 2, appCount / 4 % 40);
                g->PopState();
            }
            if (game->scrambleCount > 1 && UseFont(g, art.score)) {
                g->SetColor(WhiteAlpha(ga * 255));
                WriteCentered(g, L"x" + std::to_wstring(game->scrambleCount),
                              static_cast<int>(cx + static_cast<float>(ScaleForArtRes(TWEAK_INT(405, 32)))),
                              static_cast<int>(cy + static_cast<float>(ScaleForArtRes(TWEAK_INT(406, 32)))));
            }
        }
    } else {
        bool atRest = !game->IsPieceInSwap(gem, false) && gem->spin == 0 && !(gem->kind & 0x25);
        MemoryImage* pre = nullptr;
        int step = 7;
        if (atRest) {
            float t = s > 1 ? 2 * s - 1 : s;
            step = std::clamp(static_cast<int>((2 - t) * 8 - 1), 0, 14);
            pre = art.Prerendered(gem->colour, step);
        }
        if (atRest && threeD) {
            // The device scales the full-size gem itself, so the state's scale applies.
            if ((pre = art.Prerendered(gem->colour, 7)))
                rec->DrawImage(pre, g, ScaleForArtRes(x0), ScaleForArtRes(y0));
        } else if (pre) {
            g->PushState();
            rec->SetScale(g, 1, 1, 0, 0);
            rec->DrawImage(pre, g, ScaleForArtRes(x0) - (pre->mWidth - ScaleForArtRes(kCellSize)) / 2,
                           ScaleForArtRes(y0) - (pre->mHeight - ScaleForArtRes(kCellSize)) / 2);
            g->PopState();
        }
        if (MemoryImage* strip = pre ? nullptr : art.Gem(gem->colour)) {
            // Without pre-rendered gems the strip itself serves, scaled by the state.
            if (gem->kind & KIND_VARO_RADE) g->SetColor(WithAlpha(kStarTint[gem->colour], ga * alpha * 255));
            DrawSpinningGem(g, rec, strip, ScaleForArtRes(x0), ScaleForArtRes(y0), gem->spin,
                            ga == 1 && !rec->mSuppressDirectDraw ? effects : nullptr);
        }
        int m = game->multiplier;
        if ((gem->kind & KIND_MULTIPLIER) && gem->scaleCurve.mCurveType != CurvedVal::CURVE_DEFINITION &&
            m >= 1 && BoardArt::ValidColour(gem->colour)) {
            if (MemoryImage* badge = art.multiplierOld[std::min(m - 1, 7)]) {
                int yo = gem->colour == 6 ? TWEAK_INT(407, -10) : gem->colour == 4 ? TWEAK_INT(408, 12) : 0;
                int xa = ScaleForArtRes(x0), ya = ScaleForArtRes(y0 + yo);
                int v = static_cast<int>(ga * 160);
                g->PushState();
                g->SetDrawMode(kAdditive);
                g->SetColor(Color(v, v, v));
                g->DrawImageCel(badge, xa, ya, 0);
                g->SetDrawMode(kNormal);
                g->SetColor(WithAlpha(kMultiplierDarkTint[gem->colour], ga * 255));
                g->DrawImageCel(badge, xa, ya, 1);
                g->PopState();
                Color tint = GemTint(gem->colour);
                if (threeD && !game->streamPlayback) {
                    // The streak runs behind the badge's glass: cels 3 and 2 write depth, the streak
                    // shows only where it lies in front of them.
                    constexpr float kNear = 0.25f, kFar = 0.5f;
                    threeD->ClearZ();
                    threeD->SetDepthDrawMode(2, kNear, kFar);
                    g->SetColor(WithAlpha(tint, static_cast<float>(tint.mAlpha) * ga));
                    g->DrawImageCel(badge, xa, ya, 3);
                    g->SetColor(WhiteAlpha(alpha * ga * 255));
                    g->SetDrawMode(kAdditive);
                    g->DrawImageCel(badge, xa, ya, 2);
                    threeD->SetDepthDrawMode(3, kNear, kFar);
                    if (art.multiplierOldStreak && gem->colour < art.multiplierOldStreak->GetCelCount())
                        g->DrawImageCel(art.multiplierOldStreak, xa,
                                        static_cast<int>((static_cast<float>(gem->streakCurve.PeekValue()) +
                                                          static_cast<float>(y0 + yo)) *
                                                         ArtResRatioF()),
                                        gem->colour);
                    threeD->SetDepthDrawMode(0, kNear, kFar);
                }
                g->SetDrawMode(kNormal);
                g->SetColor(WithAlpha(tint, static_cast<float>(tint.mAlpha) * ga));
                rec->DrawImageCel(g, badge, xa, ya, 1);
                g->SetColor(WhiteAlpha(alpha * ga * 255));
                g->SetDrawMode(kAdditive);
                rec->DrawImageCel(g, badge, xa, ya, 0);
                g->SetDrawMode(kNormal);
            }
        }
        if (effects && !rec->mSuppressDirectDraw) DrawGemLighting(*this, g, effects, gem);
    }
    g->SetColorizeImages(false);

    MemoryImage* coin = art.coin;
    if ((gem->kind & KIND_COIN) && coin && alpha == 1 && gem->scaleCurve.PeekValue() == 1) {
        g->SetDrawMode(kNormal);
        int cels = std::max(1, coin->GetCelCount());
        int k = std::clamp(static_cast<int>(static_cast<float>(cels) * gem->spin), 0, cels - 1);
        float cw = static_cast<float>(coin->GetCelWidth()), ch = static_cast<float>(coin->GetCelHeight());
        g->PushState();
        g->SetColorizeImages(true);
        g->SetColor(WhiteAlpha(ga * 255));
        if (!gem->selected && k == 0 && art.coinShadow) {
            float sw = static_cast<float>(art.coinShadow->GetCelWidth());
            float sh = static_cast<float>(art.coinShadow->GetCelHeight());
            g->DrawImageStretched(
                art.coinShadow,
                static_cast<int>(static_cast<float>(ScaleForArtRes(x0) - ScaleForArtRes(9)) +
                                 cw * TWEAK_FLOAT(409, 0.25f)),
                static_cast<int>(static_cast<float>(ScaleForArtRes(y0) - ScaleForArtRes(9)) + ch * 0.25f),
                static_cast<int>(sw * TWEAK_FLOAT(410, 0.5f)), static_cast<int>(sh * 0.5f));
        }
        int artRes = GetArtRes();
        g->DrawImageCelDest(
            coin,
            Rect(static_cast<int>(cw * 0.25f + static_cast<float>(ScaleForArtRes(x0) - artRes / 150)),
                 static_cast<int>(ch * 0.25f + static_cast<float>(ScaleForArtRes(y0) - artRes / 150)),
                 static_cast<int>(cw * 0.5f), static_cast<int>(ch * 0.5f)),
            k);
        g->PopState();
    }
    if ((gem->kind & KIND_MYSTERY) && art.greenQuestion) {
        float pulse = static_cast<float>(multiplierPulse.PeekValue());
        g->PushState();
        g->SetColorizeImages(true);
        g->SetColor(WhiteAlpha(ga * (pulse * TWEAK_FLOAT(411, 0.25f) + TWEAK_FLOAT(412, 0.75f)) * 255));
        float z = TWEAK_FLOAT(413, 1.0f) + ScaleForArtResF(TWEAK_FLOAT(414, 0.25f)) * pulse;
        g->SetScale(z, z, cx, cy);
        g->DrawImage(art.greenQuestion, ScaleForArtRes(TWEAK_INT(415, 34)) + ScaleForArtRes(x0),
                     ScaleForArtRes(y0) + ScaleForArtRes(TWEAK_INT(416, 17)));
        g->PopState();
    }
    float sel = static_cast<float>(gem->selectCurve.PeekValue());
    if (sel != 0 && art.selector) {
        g->SetColorizeImages(true);
        g->SetColor(WhiteAlpha(ga * sel * 255));
        rec->DrawImageF(art.selector, g, ScaleForArtResF(gem->x), ScaleForArtResF(gem->y));
    }
    g->PopState();
}

void Board::DrawPlaybackScreen(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    GraphicsRecorder* rec = gGraphicsRecorder;
    if (game->rewinding && rec && rec->HasOperations()) {
        g->PushState();
        g->TranslateF(-g->mTransX, -g->mTransY);
        rec->DrawNextLayer(g, game->recorderLayer);
        g->PopState();
        rec->DiscardFromLayer(game->recorderLayer);
    }
    if ((game->replaying || game->rewinding) && !game->watchingWebReplay && g->Get3D()) {
        DrawPlaybackNoise3D(*this, g, rec);
    } else if ((game->replaying || game->rewinding) && !game->watchingWebReplay && game->rewinding) {
        // The noise comes from the generator the update re-seeds every tick, so it repeats with it.
        MersenneTwister& noise = effectRandom;
        int h = mHeight > 0 ? mHeight : 1;
        g->SetColor(Color(TWEAK_INT(478, 64), TWEAK_INT(479, 64), TWEAK_INT(480, 64), TWEAK_INT(481, 128)));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetDrawMode(kNormal);
        g->SetColor(WhiteAlpha(static_cast<float>(TWEAK_INT(484, 64))));
        for (int i = 0;; ++i) {
            int r = static_cast<int>(noise.Next() % static_cast<uint32_t>(TWEAK_INT(482, 10)));
            if (i >= TWEAK_INT(483, 6) + r) break;
            int y = static_cast<int>(noise.Next() % static_cast<uint32_t>(h));
            int lh =
                TWEAK_INT(486, 1) + static_cast<int>(noise.Next() % static_cast<uint32_t>(TWEAK_INT(485, 2)));
            g->FillRect(0, y, mWidth, lh);
        }
    }
    bool sign = (game->replaying && !game->rewinding && !game->watchingWebReplay) ||
                (game->watchingWebReplay && (!g->Get3D() || GetBoardHost().GetCurrentBoard() == this));
    if (sign && art.replay && (GetAppUpdateCount() / TWEAK_INT(487, 10)) % 2 == 0) {
        g->PushState();
        g->SetColorizeImages(false);
        g->DrawImage(art.replay,
                     static_cast<int>(static_cast<float>(mWidth) -
                                      TWEAK_FLOAT(488, 1.1f) * static_cast<float>(art.replay->mWidth)),
                     static_cast<int>(static_cast<float>(mHeight) -
                                      TWEAK_FLOAT(489, 1.1f) * static_cast<float>(art.replay->mHeight)));
        g->PopState();
    }
}

} // namespace Sorvan
