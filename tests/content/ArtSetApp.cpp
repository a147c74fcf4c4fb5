#include "tests/content/ArtSetApp.h"

#include "content/ContentGenerator.h"
#include "framework/graphics/Font.h"
#include "game/board/BoardArt.h"
#include "game/resources/ResourceIds.h"
#include "platform/os/FileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace Sorvan::Test {

namespace {

// The ids the screens' interface draws from: its panels, frames, buttons, badges, coins and gems, and
// every font.
bool Wanted(const std::string& name) {
    static const char* const prefixes[] = {"FONT_",           "IMAGE_INGAMEUI_", "IMAGE_BOOST_ICON_UI_",
                                           "IMAGE_DIALOG_",   "IMAGE_GEMS_",     "IMAGE_MULTIPLIER_",
                                           "IMAGE_BADGE",     "IMAGE_CURVED_",   "IMAGE_AWARD_",
                                           "IMAGE_BOOSTBAR_", "IMAGE_RECORDS_",  "IMAGE_TOOLTIP_"};
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return name == "IMAGE_OR" || name == "IMAGE_COIN_SILVER" || name == "IMAGE_COIN_GOLD";
}

struct Archive {
    Testing::ScratchFolder folder;
    std::string error;
};

// Made on first use and kept for the program's life.
const Archive& GeneratedArchive() {
    static Archive archive;
    static std::once_flag made;
    std::call_once(made, [] {
        Content::ContentOptions options;
        options.dataFile = std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/game/resources/ResourceIds.txt";
        options.arts = {600, 768, 1200};
        options.printTimes = false;
        options.scratchFolder = archive.folder.Path();
        for (int id = 0; id < RESOURCE_ID_MAX; ++id)
            if ((kResourceKinds[id] == ResourceKind_Image || kResourceKinds[id] == ResourceKind_Font) &&
                Wanted(kResourceNames[id]))
                options.only.insert(kResourceNames[id]);
        std::vector<Content::ContentFile> files;
        if (!Content::GenerateContentFiles(options, &files, nullptr, &archive.error)) return;
        const std::string bytes = Content::PackContent(files);
        std::ofstream(archive.folder / "art.pak", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    return archive;
}

} // namespace

ArtSetApp::ArtSetApp(int art) {
    const Archive& archive = GeneratedArchive();
    if (!archive.error.empty()) {
        mError = archive.error;
        return;
    }
    if (!mPak.AddPakFile(archive.folder / "art.pak")) {
        mError = "the archive does not open";
        return;
    }
    app.mArtRes = art;
    // The layout is what is looked at: no font cache is written into the folder the tests run in.
    app.mWriteFontCacheDir = false;
    app.mWidth = art * 4 / 3;
    app.mHeight = art;
    mManager = std::make_unique<ResourceManager>(&app);
    mManager->SetArtResolutions(1200, art);
    if (!mManager->ParseResourcesFile("properties\\resources.xml")) {
        mError = mManager->GetErrorText();
        return;
    }
    BindResourceGlobals(mManager.get());
    for (int id = 0; id < RESOURCE_ID_MAX; ++id) {
        const std::string name = kResourceNames[id];
        if (!Wanted(name)) continue;
        try {
            if (kResourceKinds[id] == ResourceKind_Image) {
                if (mManager->GetImage(name).GetMemoryImage()) GetImageById(mManager.get(), name, id, false);
            } else if (kResourceKinds[id] == ResourceKind_Font) {
                auto* res = static_cast<FontRes*>(mManager->FindRes(ResType_Font, name));
                if (res && (res->mFont || mManager->DoLoadFont(res))) GetFontById(mManager.get(), name, id);
            }
        } catch (const ResourceManagerException& e) {
            mError = e.what();
            return;
        }
    }
    // Only what this art set loaded: an earlier test's pictures are gone with its manager.
    GetBoardArt() = BoardArt();
    FillBoardArtFromResources(GetBoardArt());
}

ArtSetApp::~ArtSetApp() {
    GetBoardArt() = BoardArt();
    UnbindResourceGlobals();
    mManager.reset();
}

} // namespace Sorvan::Test
