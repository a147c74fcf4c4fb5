#include "game/board/Hyperspace.h"

#include "framework/graphics/Graphics.h"
#include "game/app/Background.h"
#include "game/app/CrystalBall.h"
#include "game/app/Quor3App.h"
#include "game/board/Board.h"
#include "game/common/Tweak.h"

#include <cmath>

namespace Sorvan {

Hyperspace::Hyperspace(Board* owner)
    : board(owner), ball1(new CrystalBall(0, L"", nullptr)), ball2(new CrystalBall(0, L"", nullptr)) {
    main.SetDefinitionRef(nullptr, TWEAK_CURVE(0, "b+0,1,0.0025,1,~###  .~###   4####    b####"));
    second.SetDefinitionRef(&main, TWEAK_CURVE(1, "b+0,1,0.003333,1,####   g####     K~###m~###"));
    ball1->mHyperspaceCurve1.SetDefinitionRef(&main,
                                              TWEAK_CURVE(2, "b+0,1,0.003333,1,~###x~###   ]####     J####"));
    ball1->mHyperspaceCurve2.SetDefinitionRef(&main,
                                              TWEAK_CURVE(3, "b+0,1,0,1,~###|~###  @/k=] 3####     R####"));
    ball2->mHyperspaceCurve1.SetDefinitionRef(&main,
                                              TWEAK_CURVE(4, "b+0,1,0.003333,1,####    i####     8~###"));
    ball2->mHyperspaceCurve2.SetDefinitionRef(
        &main, TWEAK_CURVE(5, "b+0,1,0.003333,1,####     A####~9e3u 0i1T6  R~###"));
}

Hyperspace::~Hyperspace() {
    delete ball1;
    delete ball2;
}

void Hyperspace::Update() {
    Widget::Update();
    if (!main.Step() && board) {
        // Ends the transition: this widget is handed to deferred deletion and forgotten by the board.
        board->CloseTransition();
        return;
    }
    if (mUpdateCnt == TWEAK_INT(6, 200) && board) {
        ball2->SetFlatImage(board->background ? board->background->GetFlatImage() : nullptr);
        board->Restart();
    }
    ball1->Update();
    ball2->Update();
}

void Hyperspace::Draw(Graphics* g) {
    const int starts[2][2] = {{ScaleForArtRes(TWEAK_INT(7, 250)), ScaleForArtRes(TWEAK_INT(8, 600))},
                              {ScaleForArtRes(TWEAK_INT(9, 1100)), ScaleForArtRes(TWEAK_INT(10, 800))}};
    float tx = static_cast<float>(mWidth / 2), ty = static_cast<float>(mHeight / 2);
    CrystalBall* balls[2] = {ball1, ball2};
    double t[2] = {main.GetValue(), second.GetValue()};
    for (int i = 0; i < 2; ++i) {
        float f = static_cast<float>(t[i]);
        float px = (1 - f) * static_cast<float>(starts[i][0]) + f * tx;
        float py = (1 - f) * static_cast<float>(starts[i][1]) + f * ty;
        int ix = static_cast<int>(px), iy = static_cast<int>(py);
        g->PushState();
        g->Translate(ix, iy);
        balls[i]->mSubPixelX = px - static_cast<float>(ix);
        balls[i]->mSubPixelY = py - static_cast<float>(iy);
        balls[i]->Draw(g);
        g->PopState();
    }
}

} // namespace Sorvan
