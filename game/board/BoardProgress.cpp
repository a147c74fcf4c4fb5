#include "framework/anim/PIEffect.h"
#include "framework/core/FormatString.h"
#include "framework/graphics/Matrix3.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/common/ArtScale.h"
#include "game/player/Profile.h"
#include "game/board/Board.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

const char* const kBackgrounds[16] = {"blimp_cloud_city",           "crystal_mountain_peak.qan",
                                      "desert_pyramids_sunset.qan", "dragons.qan",
                                      "fairy_cave_village",         "green_forest",
                                      "horse_forest_tree.qan",      "jungle_ruins_path.qan",
                                      "lake_castle_sunset",         "lion_tower_cascade.qan",
                                      "misty_mountain_ruins",       "misty_valley_night",
                                      "pointy_ice_path.qan",        "shroom_castle_bridge.qan",
                                      "snowy_cliffs_castle.qan",    "water6.qan"};

} // namespace

void Board::OnLevelCompleted() {
    PlayBoardVoice(SOUND_VOICE_LEVELCOMPLETE, 1.0, -1);
}

void Board::CloseTransition() {
    if (transition) {
        if (transition->mParent) transition->mParent->RemoveWidget(transition);
        GetBoardHost().DeleteWidgetLater(transition);
        transition = nullptr;
    }
    if (background) background->SetVisible(true);
}

void Board::OnGameOverAsked() {
    highlightCol = highlightRow = -1;
}

void Board::OnGameEnding(bool animate) {
    DeleteSavedGame();
    if (animate) {
        gameOverTextAlpha.SetDefinitionRef(nullptr,
                                           TWEAK_CURVE(47, "b+0,1,0.005556,1,#### q~###        0~###"));
        gameOverTextScale.SetDefinitionRef(nullptr,
                                           TWEAK_CURVE(48, "b+0,1,0.005556,1,#### B~###        _~###"));
        PlayBoardVoice(SOUND_VOICE_GAMEOVER, 1.0, -1);
    }
}

void Board::OnGameEnded() {
    GetBoardHost().QueueMusicEvent("GameOver", "", 0);
}

void Board::Announce(int n) {
    const int* voices[7] = {&SOUND_VOICE_GOOD,        &SOUND_VOICE_EXCELLENT,     &SOUND_VOICE_AWESOME,
                            &SOUND_VOICE_SPECTACULAR, &SOUND_VOICE_EXTRAORDINARY, &SOUND_VOICE_UNBELIEVABLE,
                            &SOUND_VOICE_ZURAZODADUVO};
    if (n < 0 || n > 6) return;
    PlayBoardVoice(*voices[n], 1.0, -1);
    complementIndex[0] = n;
    complementCurves[0].SetDefinitionRef(nullptr,
                                         TWEAK_CURVE(49, "b+0,1,0.005714,1,#### 0~r2d        q#G_h"));
    complementCurves[1].SetDefinitionRef(&complementCurves[0],
                                         TWEAK_CURVE(50, "b+0,1,0,1,#7+F  td,P9       -~P##"));
    complementIndex[1] = n;
}

void Board::SetupBackground(bool next) {
    if (background && !GetBoardHost().IsSharedBackground(background)) {
        if (background->mParent) background->mParent->RemoveWidget(background);
        GetBoardHost().DeleteWidgetLater(background);
    }
    background = nullptr;
    // The game drew the backdrop of its new game or level.
    int index = next ? (game->backgroundIndex + 1) % 16 : game->backgroundIndex;
    game->backgroundIndex = index;
    std::string name = kBackgrounds[index];
    std::string path;
    size_t qan = name.find(".qan");
    if (qan != std::string::npos)
        path = "images\\1200\\backgrounds\\" + name.substr(0, qan) + "\\" + name;
    else
        path = FormatString("images\\%d\\backgrounds\\", GetArtRes()) + name;
    std::string testBackground = GetBoardHost().GetTestBackgroundName();
    if (!testBackground.empty()) path = testBackground;
    if (!mWidgetManager) return;
    int art = GetArtRes();
    background = GetBoardHost().CreateBackdrop(path);
    if (!background) return;
    background->mZOrder = -1;
    background->Resize(ScaleForArtRes(-160, art), 0, ScaleForArtRes(1920, art), ScaleForArtRes(1200, art));
    WidgetManager* manager = GetBoardHost().GetWidgetManager();
    if (!manager) manager = mWidgetManager;
    manager->AddWidget(background);
}

void Board::ZurazodFlames() {
    float art = ArtResRatioF();
    const float places[2][2] = {{TWEAK_FLOAT(51, 1040.0f), TWEAK_FLOAT(52, 70.0f)},
                                {TWEAK_FLOAT(53, 1040.0f), TWEAK_FLOAT(54, 1105.0f)}};
    for (int i = 0; i < 2; ++i) {
        delete speedEffects[i + 1];
        speedEffects[i + 1] = nullptr;
        if (!PIEFFECT_SPEEDBOARD_FLAME) continue;
        speedEffects[i + 1] = PIEFFECT_SPEEDBOARD_FLAME->Duplicate();
        Matrix3 m;
        m.Translate(places[i][0], places[i][1]);
        m.Scale(art, art);
        speedEffects[i + 1]->SetDrawTransform(m);
    }
}

} // namespace Sorvan
