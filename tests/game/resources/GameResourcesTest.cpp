#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/TestApp.h"
#include "tests/support/game/ResourceAppTest.h"
#include "tools/resfixture/ResourceFixture.h"

#include <atomic>
#include <cstdlib>

namespace Sorvan::Test {
namespace {

std::string DataFile() {
    return std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/game/resources/ResourceIds.txt";
}

// An application whose loading thread loads "LoadingThread" the way the game does.
class LoadingApp : public TestApp {
public:
    using TestApp::TestApp;
    void LoadingThreadProc() override {
        mResourceManager->StartLoadResources("LoadingThread");
        mTotal = mResourceManager->GetNumResources("LoadingThread");
        while (mResourceManager->LoadNextResource())
            mAnswers++;
        mExtracted = ExtractResourcesLoadingThread(mResourceManager);
    }
    std::atomic<int> mAnswers{0};
    int mTotal = 0;
    bool mExtracted = false;
};

class GameResources : public ResourceAppTest<LoadingApp> {
protected:
    void MakeFixture(const ResourceFixtureOptions& options = {}) {
        std::string error;
        std::string pak = (folder / "fixture.pak").string();
        ASSERT_TRUE(WriteResourceFixture(DataFile(), pak, options, &error)) << error;
        StartFromPak(pak);
    }

    // Every id of a group's fetch order holds its object.
    void ExpectBound(const char* group) {
        for (const ResourceFetchOrder& order : kResourceFetchOrders) {
            if (std::string(order.group) != group) continue;
            for (int i = 0; i < order.count; i++) {
                int id = order.fetches[i].id;
                if (id < 0) continue;
                void* global = kResourceGlobals[id];
                switch (kResourceKinds[id]) {
                case ResourceKind_Image: {
                    MemoryImage* image = *static_cast<MemoryImage**>(global);
                    ASSERT_NE(image, nullptr) << kResourceNames[id];
                    EXPECT_EQ(image->mWidth, 2) << kResourceNames[id];
                    break;
                }
                case ResourceKind_Sound:
                    EXPECT_GE(*static_cast<int*>(global), 0) << kResourceNames[id];
                    break;
                default:
                    EXPECT_NE(*static_cast<void**>(global), nullptr) << kResourceNames[id];
                    break;
                }
            }
        }
    }
};

TEST_F(GameResources, StartUpGroupsThenTheLoadingThreadBindEveryId) {
    MakeFixture();
    ASSERT_TRUE(mManager->LoadResources("Init")) << mManager->GetErrorText();
    ASSERT_TRUE(ExtractResourcesInit(mManager, mApp->mDDInterface)) << mManager->GetErrorText();
    ASSERT_TRUE(mManager->LoadResources("Loader") && ExtractResourcesLoader(mManager));
    ASSERT_FALSE(mApp->Is3DAccelerated());
    ASSERT_TRUE(mManager->LoadResources("2DOnly") && ExtractResources2DOnly(mManager));
    ExpectBound("Init");
    ExpectBound("Loader");
    ExpectBound("2DOnly");
    auto* font = dynamic_cast<ImageFont*>(FONT_LOADER_TIP);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->mTagVector, std::vector<std::string>{"GLOW"});
    const auto& definitions = mApp->mDDInterface->mRenderEffectDefinitions;
    ASSERT_EQ(definitions.size(), 8u);
    EXPECT_EQ(EFFECT_FRAME_INTERP, definitions[0].get());
    EXPECT_EQ(EFFECT_WAVE, definitions[7].get());
    EXPECT_EQ(EFFECT_GEM_LIGHT->mName, "effects\\gem_light.fx");
    EXPECT_EQ(EFFECT_GEM_LIGHT->mData.size(), 688u);
    // The built-in definitions read as valid, with no technique; the game's effect ids find them.
    EXPECT_TRUE(EFFECT_WAVE->mTechniques.empty());
    EXPECT_EQ(EFFECT_WAVE->mName, "effects\\wave.fx");
    EXPECT_EQ(GetRenderEffectDefinitionById(EFFECT_WAVE_ID), EFFECT_WAVE);
    EXPECT_EQ(GetRenderEffectDefinitionById(506), nullptr);

    // The loading thread loads while the main thread asks for resources of no group.
    mApp->StartLoadingThread();
    int onDemand = 0;
    for (int id = 506; id <= 578; id++)
        onDemand += mManager->GetImage(kResourceNames[id]).GetMemoryImage() != nullptr;
    mApp->WaitForLoadingThread();
    EXPECT_EQ(onDemand, 73);
    EXPECT_EQ(mApp->mTotal, 566);
    EXPECT_EQ(mApp->mAnswers, 566);
    EXPECT_FALSE(mManager->LoadNextResource());
    EXPECT_TRUE(mApp->mExtracted) << mManager->GetErrorText();
    ExpectBound("LoadingThread");

    // Ids of no group bind when loaded on demand; animation loads set no global.
    EXPECT_EQ(IMAGE_TEX_FLOOR, nullptr);
    EXPECT_NE(mManager->GetImage("IMAGE_TEX_FLOOR").GetMemoryImage(), nullptr);
    EXPECT_NE(IMAGE_TEX_FLOOR, nullptr);
    EXPECT_NE(IMAGE_PARTICLES_BADGE_UPGRADE_0_ICE, nullptr);
    ResourceRef anim = mManager->GetResourceRef("QIVANIM_BACKGROUNDS_ZARN", ResType_QivAnim);
    EXPECT_NE(anim.GetQivAnim(), nullptr);
    EXPECT_EQ(QIVANIM_BACKGROUNDS_ZARN, nullptr);
    EXPECT_EQ(QIVANIM_BACKGROUNDS_MAIN_MENU, nullptr);

    // The object map: a sound id names the SOUND_ entry whose getter returned it last.
    EXPECT_EQ(GetResourceIdByPointer(IMAGE_GEMS_RED), IMAGE_GEMS_RED_ID);
    EXPECT_EQ(GetResourceIdBySound(SOUND_SELECT), SOUND_SELECT_ID);
    GetSoundById(mManager, "SOUND_SELECT", SOUND_TOOLTIP_ID);
    EXPECT_EQ(GetResourceIdBySound(SOUND_SELECT), SOUND_TOOLTIP_ID);

    // Dropping the group unloads and clears its globals.
    mManager->DeleteResources("LoadingThread");
    EXPECT_EQ(IMAGE_GEMS_RED, nullptr);
    EXPECT_EQ(SOUND_SELECT, -1);
}

TEST_F(GameResources, AMissingRequiredImageStillBindsTheRest) {
    ResourceFixtureOptions options;
    options.omit = {"IMAGE_CRYSTALBALL", "IMAGE_HELP_COIN_COIN", "IMAGE_DIVURADAZCREATION_DIVURADAZ_BLUR",
                    "IMAGE_GEMS_BLUE"};
    MakeFixture(options);
    ASSERT_TRUE(mManager->LoadResources("Init"));
    EXPECT_FALSE(ExtractResourcesInit(mManager, mApp->mDDInterface));
    EXPECT_EQ(mManager->GetErrorText(), "Image resource not found: IMAGE_CRYSTALBALL");
    EXPECT_NE(IMAGE_CURSOR_HAND, nullptr);
    EXPECT_NE(IMAGE_WAIT_GEM_GLOW, nullptr);
    EXPECT_NE(FONT_LOADER_TIP, nullptr);
    EXPECT_EQ(mApp->mDDInterface->mRenderEffectDefinitions.size(), 8u);

    mApp->StartLoadingThread();
    mApp->WaitForLoadingThread();
    EXPECT_EQ(mApp->mAnswers, 563);
    EXPECT_FALSE(mApp->mExtracted);
    EXPECT_EQ(mManager->GetErrorText(), "Image resource not found: IMAGE_GEMS_BLUE");
    EXPECT_EQ(IMAGE_HELP_COIN_COIN, nullptr);
    EXPECT_EQ(GetResourceIdByPointer(nullptr) != RESOURCE_ID_MAX, true);
    EXPECT_NE(IMAGE_GEMS_RED, nullptr);
    EXPECT_NE(SOUND_VOICE_WELCOMETOVANTREL, -1);
    EXPECT_NE(QIVANIM_HELP_SWAP3, nullptr);
}

TEST_F(GameResources, ADamagedFileInTheLoadingGroupIsSkipped) {
    ResourceFixtureOptions options;
    options.truncate = {"IMAGE_DIALOG_PLAQUE"};
    MakeFixture(options);
    mApp->StartLoadingThread();
    mApp->WaitForLoadingThread();
    EXPECT_EQ(mApp->mAnswers, 566);
    EXPECT_FALSE(mApp->mExtracted);
    EXPECT_EQ(mManager->GetErrorText(), "Image resource not found: IMAGE_DIALOG_PLAQUE");
    EXPECT_NE(IMAGE_DIALOG_SILVER_COIN, nullptr);
    EXPECT_NE(PIEFFECT_VARORADE, nullptr);
}

} // namespace
} // namespace Sorvan::Test
