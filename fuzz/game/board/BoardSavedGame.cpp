// A saved-game file from outside, loaded as a new game resumes it: the file is read through the
// application's file layer and refused or read whole.
#include "framework/core/PathUtils.h"
#include "fuzz/game/board/FuzzBoard.h"
#include "fuzz/resources/FuzzFile.h"
#include "game/app/Quor3App.h"

#include <cstdio>
#include <string>

namespace {

class SavingBoard : public Sorvan::Board {
public:
    std::wstring GetSavedGameName() override { return L"fuzz.sav"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    static Quor3App* app = [] {
        SetAppDataFolder(SorvanFuzz::ScratchFolder() + "/data");
        return new Quor3App();
    }();
    std::string path = GetAppDataFolder() + "fuzz.sav";
    Buffer file = Fuzz::BufferOf(data, size);
    Fuzz::Check(app->WriteBufferToFile(path, &file));
    Fuzz::TrimCurveTables<SavingBoard>();
    SavingBoard board;
    if (board.LoadSavedGame()) Fuzz::CheckStateRoundTrip(board);
    return 0;
}
