#include "framework/anim/PIEffect.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/display/RTPoolRef.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "game/board/BoardDrawUtil.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Sorvan {

using namespace BoardDraw;

namespace {

constexpr int kAdditive = Graphics::DRAWMODE_ADDITIVE;
constexpr int kNormal = Graphics::DRAWMODE_NORMAL;
// TriVertex as the device reads it: transformed position, diffuse, specular, one texture set.
constexpr uint32_t kTriVertexFormat = 0x004 | 0x040 | 0x080 | 0x100;

std::wstring Printf(const wchar_t* format, int value) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, format, value);
    return buffer;
}

} // namespace

std::wstring TimerText(int ticksLeft) {
    int s = (std::max(ticksLeft, 0) + 99) / 100;
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%d:%02d", s / 60, s % 60);
    return buffer;
}

int ChainWipeLimit(double level, int width) {
    if (level == 1) return static_cast<int>(TWEAK_DOUBLE(548, 1.1) * width);
    return static_cast<int>((TWEAK_DOUBLE(547, -0.95) + TWEAK_DOUBLE(546, 1.8) * level) * width);
}

void ChainColorWipe(MemoryImage* chain, MemoryImage* colours, int limit) {
    if (!chain || !colours || chain->mWidth != colours->mWidth || chain->mHeight != colours->mHeight) return;
    int w = std::min(limit, chain->mWidth);
    if (w <= 0) return;
    uint32_t* dst = chain->GetBits();
    const uint32_t* src = colours->GetBits();
    if (!dst || !src) return;
    for (int y = 0; y < chain->mHeight; ++y) {
        uint32_t* d = dst + static_cast<size_t>(y) * chain->mWidth;
        const uint32_t* s = src + static_cast<size_t>(y) * chain->mWidth;
        for (int x = 0; x < w; ++x) {
            uint32_t blue = d[x] & 0xFF;
            uint32_t r = ((s[x] >> 16) & 0xFF) * blue / 256;
            uint32_t g = ((s[x] >> 8) & 0xFF) * blue / 256;
            uint32_t b = (s[x] & 0xFF) * blue / 256;
            d[x] = (d[x] & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    chain->BitsChanged();
}

void Board::RenderSpeedImage() {
    const BoardArt& art = GetBoardArt();
    ColorFontLayer(art.speedScore, "OUTLINE", Color::Black);
    ColorFontLayer(art.speedScore, "GLOW",
                   WhiteAlpha(static_cast<float>(game->chainTextCurve.PeekValue()) * 255));
    if (game->zurazodGlow.PeekValue() == 0 || !game->UsesSpeedBonus()) return;
    MemoryImage* chain = speedImages[0];
    MemoryImage* colours = speedImages[1];
    if (!chain || !colours) return;
    {
        Graphics g(colours);
        g.SetColor(Color::ColorARGB(TWEAK_INT(540, 0xE09040)));
        g.FillRect(0, 0, colours->mWidth, colours->mHeight);
        g.Translate(ScaleForArtRes(TWEAK_INT(541, 180)), ScaleForArtRes(TWEAK_INT(542, 100)));
        if (speedEffects[0]) speedEffects[0]->Draw(&g);
    }
    chain->Clear();
    {
        Graphics g(chain);
        g.SetColor(Color::White);
        int shown = game->speedLevel > 0 ? game->speedLevel : game->speedLevelLast;
        if (UseFont(&g, art.speedText, "OUTLINE", Color::Black))
            WriteCentered(&g, Printf(L"%d MATCH CHAIN", shown), ScaleForArtRes(TWEAK_INT(544, 180)),
                          ScaleForArtRes(TWEAK_INT(543, 100)));
        if (game->speedLevel > 0 && UseFont(&g, art.speedScore)) {
            // The same factor as the award, so that the picture shows the points a link earns.
            int bonus = static_cast<int>(game->GetPointsFactor() *
                                         static_cast<float>(std::min(game->speedLevel * 20 + 20, 200)));
            WriteCentered(&g, Printf(L"SPEED +%d", bonus), chain->mWidth / 2,
                          ScaleForArtRes(TWEAK_INT(545, 50)));
        }
    }
    if (game->speedBar > 0) ChainColorWipe(chain, colours, ChainWipeLimit(game->speedBar, chain->mWidth));
}

void Board::DrawSpeedBar(Graphics* g) {
    if (!speedImages[0]) return;
    float c = static_cast<float>(game->chainScaleCurve.PeekValue());
    Transform t;
    t.Translate(0, static_cast<float>(-ScaleForArtRes(30)));
    t.Scale(c, c);
    t.Translate(0, static_cast<float>(ScaleForArtRes(30)));
    g->DrawImageTransform(speedImages[0], t, static_cast<float>(ScaleForArtRes(TWEAK_INT(550, 238))),
                          static_cast<float>(ScaleForArtRes(TWEAK_INT(551, 60))));
}

void Board::DrawScorePanel(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    DrawSpeedBar(g);
    if (MemoryImage* widget = art.topWidget) {
        Point o = art.Offset(widget);
        g->DrawImageCel(widget, ScaleForArtRes(o.mX - 160), ScaleForArtRes(o.mY), 1);
    }
    if (UseFont(g, art.score, "GLOW", Color(0, 0, 0, 159)))
        WriteCentered(g, FormatThousands(game->scoreShown), ScaleForArtRes(TWEAK_INT(564, 240)),
                      ScaleForArtRes(TWEAK_INT(565, 202)));
}

void Board::DrawSidePanels(Graphics* g) {
    DrawScorePanel(g);
    DrawButtonPanel(g);
}

void Board::DrawTimer(Graphics* g) {
    if (game->GetTimeLimit() == 0 || game->watchingWebReplay) return;
    const BoardArt& art = GetBoardArt();
    std::wstring text = TimerText(game->GetTicksLeft());
    float f = static_cast<float>(timerCurve.PeekValue());
    float a = static_cast<float>(fadeCurve.PeekValue());
    int big = ScaleForArtRes(1036);
    int x =
        static_cast<int>(f * static_cast<float>(big)) + static_cast<int>((1 - f) * static_cast<float>(big));
    int y = static_cast<int>(f * static_cast<float>(ScaleForArtRes(TWEAK_INT(528, 500)))) +
            static_cast<int>((1 - f) * static_cast<float>(ScaleForArtRes(TWEAK_INT(529, 1127))));
    float k = g->Get3D() ? TWEAK_FLOAT(531, 1.0f) * f + TWEAK_FLOAT(530, 0.22f)
                         : TWEAK_FLOAT(533, 0.78f) * f + TWEAK_FLOAT(532, 0.22f);
    if (f > 0) {
        g->PushState();
        if (UseFont(g, art.timerLarge, "OUTLINE", Color::Black)) {
            g->SetColor(WhiteAlpha(a * 255));
            g->SetScale(k, k, static_cast<float>(x), static_cast<float>(y));
            WriteCentered(g, text, x, y + ScaleForArtRes(TWEAK_INT(534, 30)));
        }
        g->PopState();
    }
    if (f == 0 && UseFont(g, art.timerSmall, "GLOW", Color::Black)) {
        g->SetColor(WhiteAlpha(a * 255));
        WriteCentered(g, text, big,
                      ScaleForArtRes(TWEAK_INT(529, 1127)) + ScaleForArtRes(TWEAK_INT(535, 16)));
    }
}

void Board::DrawBannerText(Graphics* g, const std::wstring& text, float s, float a) {
    if (s == 0) return;
    const BoardArt& art = GetBoardArt();
    g->PushState();
    if (UseFont(g, art.huge)) {
        g->SetColor(WhiteAlpha(static_cast<float>(fadeCurve.PeekValue()) * a * (1 - game->pauseTextFade)));
        // The device grows the text about y = 480, the software path about y = 500.
        Graphics3D* g3 = g->Get3D();
        if (g3) {
            float cx = static_cast<float>(ScaleForArtRes(1036)) + g->mTransX;
            Matrix3 m;
            m.Translate(-cx, ScaleForArtResF(static_cast<float>(TWEAK_INT(536, -480))));
            m.Scale(s, s);
            m.Translate(cx, ScaleForArtResF(static_cast<float>(TWEAK_INT(537, 480))));
            g3->PushTransform(m);
        } else {
            g->SetScale(s, s, static_cast<float>(ScaleForArtRes(1036)),
                        static_cast<float>(ScaleForArtRes(TWEAK_INT(538, 500))));
        }
        WriteCentered(g, text, ScaleForArtRes(1036), ScaleForArtRes(TWEAK_INT(539, 500)));
        if (g3) g3->PopTransform();
    }
    g->PopState();
}

void Board::DrawMultiplier(Graphics* g, bool front) {
    const BoardArt& art = GetBoardArt();
    int xp = game->watchingWebReplay ? TWEAK_INT(448, 420) : TWEAK_INT(450, 241);
    int yp = game->watchingWebReplay ? TWEAK_INT(449, 435) : TWEAK_INT(451, 255);
    int hx = ScaleForArtRes(xp) + ScaleForArtRes(TWEAK_INT(452, -3)),
        hy = ScaleForArtRes(yp) + ScaleForArtRes(TWEAK_INT(453, -2));
    int m = game->multiplier;
    float slide = static_cast<float>(boardSlide.PeekValue());
    // A web replay's view draws the badge and the panel text outside its own 3-D transform; the
    // transform goes back on every path, so the rest of the overlay keeps the view it had.
    struct TransformAside {
        Graphics3D* g3;
        Matrix3 saved;
        ~TransformAside() {
            if (g3) g3->PushTransform(saved);
        }
    } aside{game->watchingWebReplay ? g->Get3D() : nullptr, Matrix3()};
    if (aside.g3) aside.g3->PopTransformTo(&aside.saved);
    if (!front) {
        if (!UseFont(g, art.multiplier)) return;
        float q = static_cast<float>(multiplierTextFade.PeekValue());
        if (q != 0 && m > 2) {
            std::wstring text = Printf(L"x%d", m - 1);
            g->SetColor(WhiteAlpha(q * 255));
            g->DrawString(text,
                          static_cast<int>(static_cast<float>(ScaleForArtRes(xp)) -
                                           0.5f * static_cast<float>(g->StringWidth(text))),
                          ScaleForArtRes(yp) + ScaleForArtRes(TWEAK_INT(454, 20)));
        }
        if (multiplierFly.PeekValue() == 1 && m >= 1) {
            std::wstring text = Printf(L"x%d", m);
            g->SetColor(WhiteAlpha(static_cast<float>(fadeCurve.PeekValue()) * 255));
            g->DrawString(text,
                          static_cast<int>(static_cast<float>(ScaleForArtRes(xp)) -
                                           0.5f * static_cast<float>(g->StringWidth(text)) +
                                           static_cast<float>(ScaleForArtRes(-700)) * slide),
                          ScaleForArtRes(yp) + ScaleForArtRes(TWEAK_INT(455, 20)));
        }
        return;
    }
    if (m <= 1 || !(PeekActive(multiplierFade) || PeekActive(multiplierWhiten))) return;
    MemoryImage* back = art.multiplierLargeBack;
    MemoryImage* face = art.multiplierLargeFront;
    float v = static_cast<float>(multiplierFly.PeekValue());
    float gx = static_cast<float>(ScaleForArtRes(multiplierSource[0]));
    float gy = static_cast<float>(ScaleForArtRes(multiplierSource[1]) + ScaleForArtRes(TWEAK_INT(456, 0)));
    float cx = static_cast<float>(ScaleForArtRes(1036)),
          cy = static_cast<float>(ScaleForArtRes(TWEAK_INT(457, 500)));
    float fhx = static_cast<float>(hx), fhy = static_cast<float>(hy);
    int px, py, qx, qy;
    if (game->timeUp) {
        float s = std::max(1 - v, 0.0f), t = std::max(v, 0.0f);
        px = static_cast<int>(gx * s) + static_cast<int>(fhx * t);
        py = static_cast<int>(gy * s) + static_cast<int>(fhy * t);
    } else {
        float b = std::max(1 - 2 * v, 0.0f), c = 1 - std::fabs(2 * v - 1), a = std::max(2 * v - 1, 0.0f);
        px = static_cast<int>(gx * b) + static_cast<int>(cx * c) + static_cast<int>(fhx * a);
        py = static_cast<int>(gy * b) + static_cast<int>(cy * c) + static_cast<int>(fhy * a);
    }
    py = static_cast<int>(static_cast<double>(py) + multiplierHop.PeekValue() * GetArtRes() / 1200);
    if (game->timeUp) {
        qx = px, qy = py;
    } else {
        float d = std::fabs(2 * v - 1);
        qx = static_cast<int>(static_cast<float>(px) * d) +
             static_cast<int>(static_cast<float>(ScaleForArtRes(1036)) * (1 - d));
        qy = static_cast<int>(static_cast<float>(py) * d) +
             static_cast<int>(static_cast<float>(ScaleForArtRes(TWEAK_INT(458, 480))) * (1 - d));
    }
    GraphicsRecorder* rec = GetGraphicsRecorder();
    rec->mRecording = drawRecording && rec == gGraphicsRecorder;
    g->PushState();
    if (game->timeUp)
        rec->SetScale(g, TWEAK_FLOAT(459, 0.292f), TWEAK_FLOAT(460, 0.292f), static_cast<float>(qx),
                      static_cast<float>(qy));
    else if (float k = static_cast<float>(multiplierScale.PeekValue()); k != 1)
        rec->SetScale(g, k, k, static_cast<float>(qx), static_cast<float>(qy));
    float w = static_cast<float>(multiplierWhiten.PeekValue());
    float fade = static_cast<float>(multiplierFade.PeekValue());
    float ga = GetGemAlpha();
    auto whiten = [w](int ch) {
        return static_cast<int>(static_cast<float>(ch) + static_cast<float>(255 - ch) * w);
    };
    Color c(whiten(multiplierColour.mRed), whiten(multiplierColour.mGreen), whiten(multiplierColour.mBlue));
    g->SetColorizeImages(true);
    for (MemoryImage* image : {back, face}) {
        if (!image || m - 1 >= image->GetCelCount()) continue;
        float alpha = ga * 255 * (1 - slide) * (1 - fade) * (image == back ? w * 0.5f : 1.0f);
        g->SetColor(Color(c.mRed, c.mGreen, c.mBlue, static_cast<int>(alpha)));
        rec->DrawImageCel(g, image, px - image->GetCelWidth() / 2, py - image->GetCelHeight() / 2, m - 1);
    }
    g->PopState();
    rec->mRecording = false;
}

void Board::DrawCountPopups(Graphics* g) {
    const BoardArt& art = GetBoardArt();
    if (!art.popupCount) return;
    int x0 = ScaleForArtRes(kBoardLeft) + ScaleForArtRes(TWEAK_INT(425, -95));
    float ga = GetGemAlpha();
    g->SetColorizeImages(true);
    g->SetDrawMode(kNormal);
    // Each counter draws its shadow in this colour at an alpha of its own.
    const Color shadow(0, 0, 0, TWEAK_INT(426, 128));
    struct Counter {
        int value;
        float p, e, pulse;
        Color colour;
        int y;
        float entrance, pulseScale;
        int shadowX, shadowY;
        const wchar_t* label;
        int labelX, labelY;
        float shadowAlpha;
    };
    auto draw = [&](const Counter& k) {
        std::wstring n = Printf(L"%d", k.value);
        g->SetFont(art.popupCount);
        int w = g->StringWidth(n), h = art.popupCount->GetAscent();
        float fx = static_cast<float>(x0), fy = static_cast<float>(k.y);
        g->PushState();
        g->SetColor(Color(k.colour.mRed, k.colour.mGreen, k.colour.mBlue, static_cast<int>(ga * k.e * 255)));
        g->SetScale(k.entrance, k.entrance, fx, fy);
        g->DrawString(n, x0 - w / 2, k.y + h / 2);
        g->SetScale(k.pulseScale, k.pulseScale, fx, fy);
        g->SetColor(Color(shadow.mRed, shadow.mGreen, shadow.mBlue, static_cast<int>(k.shadowAlpha * k.p)));
        g->DrawString(n, x0 - w / 2 + k.shadowX, k.y + h / 2 + k.shadowY);
        g->SetColor(Color(k.colour.mRed, k.colour.mGreen, k.colour.mBlue, static_cast<int>(k.p * 255)));
        g->DrawString(n, x0 - w / 2, k.y + h / 2);
        g->PopState();
        if (UseFont(g, art.popupText)) {
            g->SetColor(WhiteAlpha(k.p * 255));
            g->DrawString(k.label, x0 + k.labelX - g->StringWidth(k.label) / 2, k.y + k.labelY);
        }
    };
    float p = static_cast<float>(gemsPopupAlpha.PeekValue());
    if (p != 0) {
        float e = static_cast<float>(gemsPopupScale.PeekValue());
        int y =
            static_cast<int>(TWEAK_FLOAT(428, -0.185f) * static_cast<float>(ScaleForArtRes(kCellSize)) +
                             static_cast<float>(ScaleForArtRes(TWEAK_INT(427, 3) * kCellSize + kBoardTop)));
        draw({gemsPopupValue, p, e, 0, Color(96, 96, 255), y,
              TWEAK_FLOAT(429, 2.0f) + TWEAK_FLOAT(430, 2.0f) * (1 - e),
              TWEAK_FLOAT(431, 0.9f) * static_cast<float>(gemsPopupPulse.PeekValue()),
              ScaleForArtRes(TWEAK_INT(433, 8)), ScaleForArtRes(TWEAK_INT(434, 8)), L"GEMS",
              ScaleForArtRes(TWEAK_INT(435, 10)), ScaleForArtRes(TWEAK_INT(436, 130)),
              static_cast<float>(TWEAK_INT(432, 128))});
    }
    p = static_cast<float>(cascadePopupAlpha.PeekValue());
    if (p > 0) {
        float e = static_cast<float>(cascadePopupScale.PeekValue());
        int y =
            static_cast<int>(ScaleForArtResF(static_cast<float>(TWEAK_INT(437, 4) * kCellSize + kBoardTop) +
                                             TWEAK_FLOAT(438, 0.6f) * kCellSize));
        draw({cascadePopupValue, p, e, 0, Color(255, 64, 64), y,
              TWEAK_FLOAT(439, 1.0f) + TWEAK_FLOAT(440, 0.9f) * (1 - e),
              TWEAK_FLOAT(441, 1.0f) * static_cast<float>(cascadePopupPulse.PeekValue()),
              ScaleForArtRes(TWEAK_INT(443, 8)), ScaleForArtRes(TWEAK_INT(444, 8)), L"CASCADES",
              ScaleForArtRes(TWEAK_INT(445, 0)), ScaleForArtRes(TWEAK_INT(446, 130)),
              static_cast<float>(TWEAK_INT(442, 128))});
    }
}

void Board::DrawLevelWord(Graphics* g) {
    float q = static_cast<float>(complementCurves[0].PeekValue());
    int word = complementIndex[0];
    if (q == 0 || word < 0 || word >= 7) return;
    MemoryImage* image = GetBoardArt().complement[word];
    if (!image) return;
    float s = static_cast<float>(complementCurves[1].PeekValue());
    g->SetColorizeImages(true);
    g->SetColor(WhiteAlpha(GetGemAlpha() * q * 255));
    DrawImageCenteredScaled(image, g, ScaleForArtResF(1036),
                            ScaleForArtResF(static_cast<float>(TWEAK_INT(447, 450))), s, s);
}

void Board::DrawSpotlight(Graphics* g, int x, int y, float strength, float size) {
    MemoryImage* hole = GetBoardArt().transparentHole;
    int alpha = static_cast<int>(static_cast<float>(fadeCurve.PeekValue()) * strength * 255);
    if (Graphics3D* g3 = g->Get3D()) {
        // One quad over the whole art; the hole's edge pixels, not wrapped, stretch over the rest.
        float w = static_cast<float>(ScaleForArtRes(1920)), h = static_cast<float>(GetArtRes());
        float cx = static_cast<float>(x) + g->mTransX, cy = static_cast<float>(y);
        Color c(TWEAK_INT(552, 0), TWEAK_INT(553, 0), TWEAK_INT(554, 0), alpha);
        uint32_t argb = static_cast<uint32_t>(c.mAlpha) << 24 | static_cast<uint32_t>(c.mRed) << 16 |
                        static_cast<uint32_t>(c.mGreen) << 8 | static_cast<uint32_t>(c.mBlue);
        TriVertex v[4];
        const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].color = argb;
            v[i].u = size * (xs[i] - cx) / w + 0.5f;
            v[i].v = size * (ys[i] - cy) / w + 0.5f;
        }
        g3->SetTextureWrap(0, false);
        g3->SetTexture(0, hole);
        g3->DrawTriangleStrip(kTriVertexFormat, v, 2, c, kNormal, 0, 0);
        g3->SetTexture(0, nullptr);
        return;
    }
    int w = hole && size != 0 ? static_cast<int>(static_cast<float>(hole->mWidth) / size * 6) : 0;
    int h = hole && size != 0 ? static_cast<int>(static_cast<float>(hole->mHeight) / size * 6) : 0;
    Rect r(x - w / 2, y - h / 2, w, h);
    g->PushState();
    g->SetColorizeImages(true);
    if (hole && w > 0 && h > 0) {
        g->SetColor(Color(TWEAK_INT(555, 255), TWEAK_INT(556, 255), TWEAK_INT(557, 255), alpha));
        g->DrawImageStretched(hole, r.mX, r.mY, w, h);
    }
    g->SetColor(Color(TWEAK_INT(558, 0), TWEAK_INT(559, 0), TWEAK_INT(560, 0), alpha));
    g->FillRect(0, 0, mWidth, r.mY);
    g->FillRect(0, r.mY, r.mX, h);
    g->FillRect(r.mX + w, r.mY, mWidth - r.mX - w, h);
    g->FillRect(0, r.mY + h, mWidth, mHeight - r.mY - h);
    g->PopState();
}

void Board::DrawDebugReadout(Graphics* g) {
    if (!UseFont(g, GetBoardArt().tooltip)) return;
    g->SetColor(Color::White);
    if (background)
        g->DrawString(GetFileNameNoExtensionW(StringToWString(background->GetPath())),
                      ScaleForArtRes(TWEAK_INT(501, 6)), ScaleForArtRes(TWEAK_INT(502, 22)));
    g->DrawString(Printf(L"%d", game->tickCount), ScaleForArtRes(TWEAK_INT(503, 1520)),
                  ScaleForArtRes(TWEAK_INT(504, 22)));
    if (game->pendingCount >= 1) {
        g->SetColor(Color(255, 0, 0));
        g->FillRect(25, 25, 25, 25);
    }
}

void Board::DrawOverlay(Graphics* g, int priority) {
    (void)priority;
    const BoardArt& art = GetBoardArt();
    float a = static_cast<float>(fadeCurve.PeekValue());
    DrawMultiplier(g, false);
    if (boardSlide.PeekValue() >= 1 && game->gameOverTicks >= 1) {
        float d = static_cast<float>(spotlight.PeekValue());
        if (d != 0 && game->timeUp)
            DrawSpotlight(g, ScaleForArtRes(TWEAK_INT(490, 800)), ScaleForArtRes(TWEAK_INT(491, 100)),
                          TWEAK_FLOAT(492, 0.78f) * d,
                          TWEAK_FLOAT(493, 1.2f) + TWEAK_FLOAT(494, -2.0f) * (1 - d));
        return;
    }
    DrawTimer(g);
    if (lightningDim > 0) {
        Rect screen = ScreenRectOf(this);
        g->SetClipRect(-mX, -mY, screen.mWidth, screen.mHeight);
        g->SetColor(
            Color(0, 0, 0, static_cast<int>(static_cast<float>(TWEAK_INT(495, 128)) * a * lightningDim)));
        g->FillRect(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
        g->SetColor(Color::White);
        DrawPieces(g, true);
    }
    DrawZaps(g);
    if (game->AllowsPause() && UseFont(g, art.huge)) {
        g->SetColor(WhiteAlpha(game->pauseTextFade * 255));
        std::wstring paused = L"PAUSED";
        g->DrawString(paused, ScaleForArtRes(1036) - g->StringWidth(paused) / 2,
                      ScaleForArtRes(TWEAK_INT(496, 540)));
    }
    if (mWidgetManager) mWidgetManager->FlushOverlays(1);
    DrawCountPopups(g);
    DrawLevelWord(g);
    DrawMultiplier(g, true);
    DrawPlaybackScreen(g);
    float d = static_cast<float>(spotlight.PeekValue());
    if (d != 0 && !game->tipQueue.empty())
        if (Piece* gem = game->FindPieceById(game->tipQueue.front().gemId))
            DrawSpotlight(g, static_cast<int>(ScaleForArtResF(gem->x + 64)),
                          static_cast<int>(ScaleForArtResF(gem->y + 64)), TWEAK_FLOAT(497, 0.78f) * d,
                          TWEAK_FLOAT(498, 3.0f) + TWEAK_FLOAT(499, -2.0f) * (1 - d));
    if (game->gameOverTicks >= 1)
        DrawBannerText(g, L"GAME OVER", static_cast<float>(gameOverTextScale.PeekValue()),
                       static_cast<float>(gameOverTextAlpha.PeekValue()) * 255);
    if (float v = static_cast<float>(whiteFlash.PeekValue()); v != 0) {
        g->SetColor(WhiteAlpha(v * 255));
        g->FillRect(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    }
    if (GetBoardHost().ShowsDebugReadout()) DrawDebugReadout(g);
    if (restartPicture) {
        Rect screen = ScreenRectOf(this);
        int sw = screen.mWidth, sh = screen.mHeight;
        int o = static_cast<int>(restartSweep.PeekValue() * sh);
        int u = std::clamp(o, 0, sh);
        // The snapshot lies in a pooled target that the menu gave back; once the pool has handed that
        // target to someone else its picture is gone, and nothing of it is shown.
        BoardHost& host = GetBoardHost();
        MemoryImage* pooled = host.AcquireMenuSnapshot();
        g->SetColor(Color::White);
        if (sh - u > 0 && (!pooled || pooled == restartPicture))
            g->DrawImageSrc(Rect(0, u, sw, sh - u), restartPicture, 0, u);
        if (art.restartBar) {
            g->SetDrawMode(kAdditive);
            g->DrawImage(art.restartBar, -ScaleForArtRes(TWEAK_INT(505, 160)),
                         o + ScaleForArtRes(TWEAK_INT(506, -85)));
            g->SetDrawMode(kNormal);
        }
        host.ReleaseMenuSnapshot();
    }
}

} // namespace Sorvan
