#pragma once
// An application that runs from a resource archive with its manifest parsed at art 600: the base of the
// tests that load the game's resources.
#include "framework/resources/PakInterface.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/TestApp.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Sorvan::Test {

template <class App> class ResourceAppTest : public AppTest {
protected:
    // Opens the archive, runs from the test's folder and parses "properties\resources.xml".
    void StartFromPak(const std::string& pak) {
        ASSERT_TRUE(mPak.AddPakFile(pak)) << pak;
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        mApp = std::make_unique<App>(log, product);
        mApp->mSoundManager = new DSoundManager(reinterpret_cast<Window*>(0x10), false);
        mApp->Initialize();
        mManager = mApp->mResourceManager;
        mManager->SetArtResolutions(1200, 600);
        ASSERT_TRUE(mManager->ParseResourcesFile("properties\\resources.xml")) << mManager->GetErrorText();
    }
    void TearDown() override {
        UnbindResourceGlobals();
        if (mApp) {
            mApp->Shutdown();
            mApp.reset();
        }
        if (!mOldDir.empty()) std::filesystem::current_path(mOldDir);
    }

    PakInterface mPak;
    std::filesystem::path mOldDir;
    std::unique_ptr<App> mApp;
    ResourceManager* mManager = nullptr;
};

} // namespace Sorvan::Test
