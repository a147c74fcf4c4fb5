#include "tests/support/game/TestGameApp.h"

#include "game/app/Background.h"
#include "game/app/PropertyLists.h"
#include "game/common/GameDrawUtils.h"
#include "game/online/WebBrowserWidget.h"

#include <algorithm>

namespace Sorvan::Test {

namespace {

Webkin::IWebApi* NoBrowser(const Webkin::WebApiConfig*) {
    return nullptr;
}

} // namespace

NoBrowserUnlessBound::NoBrowserUnlessBound() {
    if (!GetWebApiExportForTests()) SetWebApiExportForTests(&NoBrowser);
}

NoBrowserUnlessBound::~NoBrowserUnlessBound() {
    if (GetWebApiExportForTests() == &NoBrowser) SetWebApiExportForTests(nullptr);
}

TestGameApp::TestGameApp() {
    mProfile = &profile;
    mSoundManager = &silence;
    mSocialWidget = &social;
    mHighScores = &highScores;
    mTooltipManager = &tooltips;
    mMusicInterface = &recordingMusic;
    mWidth = 1920;
    mHeight = 1200;
    // The board's tests are written for the authored art, whatever this machine would choose.
    mArtRes = 1200;
    gGraphicsRecorder = nullptr;
    // Players' records: badge tables as the board's recorded games were played with.
    ParseBadgeLines({L"Inferno:5/25/100/500", L"Stellar:5/25/100/500", L"Chromatic:5/25/100/500",
                     L"Blaster:15/25/35/50", L"Perfection:2/5/10/20", L"Speedy:5,3/10,4/20,5/40,6",
                     L"Ignition:5/25/100/500", L"Multi:4/6/8/10", L"Final Frenzy:25000/50000/100000/200000",
                     L"High Roller:100000/200000/350000/500000", L"Lucky Streak:50000/75000/100000/125000",
                     L"Hundred Thousand Club:1/10/50/100"},
                    mBadgeNames, mBadgeThresholds, mBadgeValues);
}

TestGameApp::~TestGameApp() {
    // A backdrop still loading calls the application's virtual functions: let it finish first (a
    // derived application has waited already).
    Background::WaitForAllLoads();
    mProfile = nullptr;
    mSoundManager = nullptr;
    mSocialWidget = nullptr;
    mHighScores = nullptr;
    mTooltipManager = nullptr;
    mMusicInterface = nullptr;
}

SoundInstance* InstanceSoundManager::GetSoundInstance(unsigned id) {
    if (id >= kMaxSounds) return nullptr;
    instances.push_back(std::make_unique<RecordingSoundInstance>(id));
    return instances.back().get();
}

std::vector<const RecordingSoundInstance*> InstanceSoundManager::InstancesOf(unsigned id) const {
    std::vector<const RecordingSoundInstance*> found;
    for (const auto& instance : instances)
        if (instance->id == id) found.push_back(instance.get());
    return found;
}

int TestGameApp::CountSound(int id) const {
    return static_cast<int>(
        std::count_if(sounds.begin(), sounds.end(), [id](const PlayedSound& s) { return s.id == id; }));
}

} // namespace Sorvan::Test
