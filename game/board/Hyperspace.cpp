#include "game/board/Hyperspace.h"
#include "game/board/HyperspaceBall.h"

#include "framework/graphics/Graphics.h"
#include "game/board/BoardBackdrop.h"
#include "game/board/Board.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"

#include <cmath>

namespace Sorvan {

namespace {

void SetFlight(HyperspaceBall* ball, int which, CurvedVal* main, const char* const* curve) {
    if (ball) ball->HyperspaceCurve(which).SetDefinitionRef(main, curve);
}

} // namespace

Hyperspace::Hyperspace(Board* owner)
    : board(owner), ball1(GetBoardHost().CreateHyperspaceBall()),
      ball2(GetBoardHost().CreateHyperspaceBall()), main(owner->game->levelTransition) {
    second.SetDefinitionRef(&main, TWEAK_CURVE(1, "b+0,1,0.003333,1,####   g####     K~###m~###"));
    SetFlight(ball1, 0, &main, TWEAK_CURVE(2, "b+0,1,0.003333,1,~###x~###   ]####     J####"));
    SetFlight(ball1, 1, &main, TWEAK_CURVE(3, "b+0,1,0,1,~###|~###  @/k=] 3####     R####"));
    SetFlight(ball2, 0, &main, TWEAK_CURVE(4, "b+0,1,0.003333,1,####    i####     8~###"));
    SetFlight(ball2, 1, &main, TWEAK_CURVE(5, "b+0,1,0.003333,1,####     A####~9e3u 0i1T6  R~###"));
}

Hyperspace::~Hyperspace() {
    delete ball1;
    delete ball2;
}

void Hyperspace::Update() {
    Widget::Update();
    for (HyperspaceBall* ball : {ball1, ball2})
        if (ball) ball->Update();
}

void Hyperspace::ShowNextBackdrop() {
    MemoryImage* flat = board->background ? board->background->GetFlatImage() : nullptr;
    if (ball2) ball2->SetFlatImage(flat);
}

void Hyperspace::Draw(Graphics* g) {
    const int starts[2][2] = {{ScaleForArtRes(TWEAK_INT(7, 250)), ScaleForArtRes(TWEAK_INT(8, 600))},
                              {ScaleForArtRes(TWEAK_INT(9, 1100)), ScaleForArtRes(TWEAK_INT(10, 800))}};
    float tx = static_cast<float>(mWidth / 2), ty = static_cast<float>(mHeight / 2);
    HyperspaceBall* balls[2] = {ball1, ball2};
    double t[2] = {main.GetValue(), second.GetValue()};
    for (int i = 0; i < 2; ++i) {
        float f = static_cast<float>(t[i]);
        float px = (1 - f) * static_cast<float>(starts[i][0]) + f * tx;
        float py = (1 - f) * static_cast<float>(starts[i][1]) + f * ty;
        int ix = static_cast<int>(px), iy = static_cast<int>(py);
        if (!balls[i]) continue;
        g->PushState();
        g->Translate(ix, iy);
        balls[i]->SetSubPixelOffset(px - static_cast<float>(ix), py - static_cast<float>(iy));
        balls[i]->Draw(g);
        g->PopState();
    }
}

} // namespace Sorvan
