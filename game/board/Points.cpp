#include "game/board/Points.h"

#include "framework/core/MersenneTwister.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {
constexpr float kTwoPi = 6.2831855f;
} // namespace

Points::Points(Font* f, const std::string& t, int px, int py, float l, const Color& c)
    : x(static_cast<float>(px)), y(static_cast<float>(py)), vy(ScaleForArtResF(TWEAK_FLOAT(1, 1.2f))),
      text(StringToWString(t)), font(f), color(c), wobbleAmp(TWEAK_FLOAT(2, 0.3f)) {
    life = l;
    for (ColorCycle& cycle : cycles) {
        cycle.color = Color(0, 0, 0, 0);
        cycle.speed = TWEAK_FLOAT(0, 1.8f);
    }
    cycles[1].SetPosition(static_cast<float>(Rand() % 1000) / 1000.0f);
    cycles[0].SetPosition(0.25f);
    cycles[2].SetPosition(0.5f);
}

void Points::Update() {
    int half = font ? font->StringWidth(text) / 2 : 0;
    if (x + TWEAK_FLOAT(4, 1.5f) * static_cast<float>(half) > 1920)
        x = 1920 - TWEAK_FLOAT(5, 1.5f) * static_cast<float>(half);
    if (!Step()) return;
    wobbleAngle += TWEAK_FLOAT(6, 0.03f) * kTwoPi;
    if (wobbleAngle > kTwoPi) wobbleAngle -= kTwoPi;
    wobbleAmp = std::max(0.0f, wobbleAmp - TWEAK_FLOAT(7, 0.005f));
    for (int i = 0; i < 3; ++i)
        cycles[i].Update();
    float r = std::min(1.0f, y / TWEAK_FLOAT(10, 50.0f));
    vy = vy * std::pow(r, TWEAK_FLOAT(11, 0.015f));
    y -= vy;
    if (clampTop) y = std::max(y, TWEAK_FLOAT(12, 75.0f));
}

void Points::Draw(Graphics* g) {
    if (delay > 0) return;
    g->PushState();
    float s = wobble ? scale + wobbleAmp * std::sin(wobbleAngle) : scale;
    bool threeD = g->Get3D() != nullptr;
    g->SetColorizeImages(true);
    g->SetDrawMode(0);
    g->SetFont(font);
    g->SetColor(Color(255, 255, 255, std::min(255, static_cast<int>(fade * 255))));
    if (!threeD) g->SetFastStretch(true);
    auto* imageFont = dynamic_cast<ImageFont*>(font);
    if (imageFont && font == FONT_FLOATERS) {
        int n = CountFontBaseLayers(imageFont);
        for (int i = 0; i < n; ++i) {
            Color c = cycles[std::min(i, 4)].color;
            if (i == modLayerCount - 1)
                c = lastLayerCycles ? cycles[std::min(modLayerCount - 1, 4)].color : color;
            c.mAlpha = static_cast<int>(static_cast<float>(c.mAlpha) * fade);
            SetFontLayerColorByIndex(imageFont, i, c);
        }
    }
    g->SetColor(Color::White);
    if (font) {
        float sx = ScaleForArtResF(x), sy = ScaleForArtResF(y);
        if (threeD) g->PushState();
        ScaleGraphicsAbout(g, s, s, sx, sy);
        int width = font->StringWidth(text);
        g->DrawString(text, static_cast<int>(sx - static_cast<float>(width) / 2),
                      static_cast<int>(sy + TWEAK_FLOAT(3, 0.2f) * static_cast<float>(font->GetAscent())));
        if (threeD) g->Get3D()->PopTransform();
        g->PopState();
    }
    if (!threeD) g->SetFastStretch(false);
    g->SetColorizeImages(false);
    drawn = true;
    g->PopState();
}

PointsManager::PointsManager(Board* owner) : board(owner) {
    mMouseVisible = false;
}

PointsManager::~PointsManager() {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        delete *it;
}

Points* PointsManager::FindGroup(int groupId) const {
    for (Points* p : texts)
        if (p->groupId == groupId) return p;
    return nullptr;
}

void PointsManager::Update() {
    Widget::Update();
    bool removed = false;
    for (size_t i = 0; i < texts.size();) {
        texts[i]->Update();
        if (texts[i]->dead) {
            delete texts[i];
            texts.erase(texts.begin() + static_cast<long>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed) MarkDirty();
}

void PointsManager::Draw(Graphics* g) {
    (void)g;
    QueueOverlay(1);
}

void PointsManager::DrawOverlay(Graphics* g, int priority) {
    (void)priority;
    g->SetDrawMode(0);
    g->SetColor(Color::White);
    float a = board ? board->GetBoardAlpha() * (1 - board->game->pauseFade) : 1.0f;
    for (Points* p : texts) {
        g->SetColor(Color::ColorWhiteAlpha(a));
        g->PushColorMult();
        p->Draw(g);
        g->PopColorMult();
    }
}

} // namespace Sorvan
