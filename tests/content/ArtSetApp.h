#pragma once
// The game application run headless with the default content's pictures and fonts at one art size
// (600, 768 or 1200): the generator makes the interface's pictures and every font at the three sizes once
// per test program, into an archive that a resource manager loads the way the game does, so that each
// screen draws with its real sizes and its layout's places. No sounds, effects or backdrops.
#include "framework/manager/ResourceManager.h"
#include "framework/resources/PakInterface.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <memory>
#include <string>

namespace Sorvan::Test {

class ArtSetApp {
    // The application's own files (players, high scores) go to a folder of the set's, put back after:
    // never into the folder the tests run in, nor an earlier test's removed folder.
    Testing::ScratchFolder mData;
    ScratchAppData mDataFolder{mData};

public:
    explicit ArtSetApp(int art);
    ~ArtSetApp();
    ArtSetApp(const ArtSetApp&) = delete;
    ArtSetApp& operator=(const ArtSetApp&) = delete;

    // Empty when the art set loaded; else what went wrong.
    const std::string& Error() const { return mError; }

    TestGameApp app;

private:
    PakInterface mPak;
    std::unique_ptr<ResourceManager> mManager;
    std::string mError;
};

} // namespace Sorvan::Test
