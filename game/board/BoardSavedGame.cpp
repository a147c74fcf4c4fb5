#include "framework/core/PathUtils.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/board/Effects.h"
#include "game/board/Points.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"

#include <cstdio>
#include <string>

namespace Sorvan {

void Board::OnBoardPiecesClearing() {
    if (effectsAbove) effectsAbove->Clear();
    if (effectsBelow) effectsBelow->Clear();
    // The points texts read the gems' moves: none may outlive the game they belonged to.
    if (pointsManager) {
        for (Points* p : pointsManager->texts)
            delete p;
        pointsManager->texts.clear();
    }
}

void Board::ResetScreenForState() {
    // Display curves only: the game's own curves came with the state.
    for (CurvedVal* c :
         {&gameOverTextAlpha, &gameOverTextScale, &sunSweep, &multiplierTextFade, &multiplierFade, &spotlight,
          &gemsPopupPulse, &gemsPopupAlpha, &gemsPopupScale, &cascadePopupPulse, &cascadePopupAlpha,
          &cascadePopupScale, &complementCurves[0], &complementCurves[1]})
        c->SetFixed(0);
    multiplierFly.SetFixed(1.0);
    fadeCurve.SetFixed(1.0);
    gemsPopupValue = cascadePopupValue = 0;
    complementIndex[0] = complementIndex[1] = -1;
    if (transition) CloseTransition();
}

void Board::ShowRestoredState(bool fadeIn) {
    // A state read to be shown (a resumed game, the start of a tip's replay) fades in from nothing; a
    // curve that fell from full to nothing would hide the board for as long as the state is shown.
    if (fadeIn && fadeCurve.GetValue() > 0)
        fadeCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(610, "b;0,1,0.02,1,####         ~~###"));
    if (!game->restoreLiveState && gGraphicsRecorder) gGraphicsRecorder->DiscardFromLayer(0);
}

std::string Board::GetSavedGamePath() {
    std::wstring name = GetSavedGameName();
    if (name.empty()) return std::string();
    std::string narrow;
    for (wchar_t c : name)
        narrow += c < 0x80 ? static_cast<char>(c) : '_';
    // A name is a file in the player's folder, never a path of its own.
    if (narrow.find('/') != std::string::npos || narrow.find('\\') != std::string::npos || narrow == "." ||
        narrow == "..")
        return std::string();
    // The player's own folder comes with the profiles; until then the application's data folder.
    return GetAppDataFolder() + narrow;
}

bool Board::LoadSavedGame() {
    std::string path = GetSavedGamePath();
    if (path.empty()) return false;
    Buffer state;
    if (!GetBoardHost().ReadFile(path, &state)) return false;
    // The game read back keeps the backdrop its new game would have drawn first; a refused state leaves
    // the generator as it was, so that the new game draws the same one.
    std::string generator = game->random.SaveState();
    game->DrawBackdrop();
    if (game->ReadSaveState(state, true)) return true;
    game->random.LoadState(generator);
    return false;
}

bool Board::DeleteSavedGame() {
    std::string path = GetSavedGamePath();
    return !path.empty() && std::remove(GetDiskPath(path).c_str()) == 0;
}

bool Board::SaveGame() {
    std::string path = GetSavedGamePath();
    if (path.empty()) return false;
    Buffer state;
    game->SaveStateForReplay(state);
    if (state.GetDataLen() == 0) return false;
    return GetBoardHost().WriteFile(path, &state);
}

} // namespace Sorvan
