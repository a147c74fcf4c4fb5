#include "tests/support/game/TestGameApp.h"

#include "game/app/Background.h"
#include "game/app/PropertyLists.h"
#include "game/common/GameDrawUtils.h"
#include "game/online/WebBrowserWidget.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan::Test {

namespace {

// The headless game has no browser unless a test binds one: a page never starts a real browser.
Webkin::IWebApi* NoBrowser(const Webkin::WebApiConfig*) {
    return nullptr;
}

} // namespace

TestGameApp::TestGameApp() {
    if (!GetWebApiExportForTests()) SetWebApiExportForTests(&NoBrowser);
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
    if (GetWebApiExportForTests() == &NoBrowser) SetWebApiExportForTests(nullptr);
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

namespace {

int* const kSoundIds[] = {
    &SOUND_MULTIPLIER_UP2_1, &SOUND_MULTIPLIER_UP2_2, &SOUND_MULTIPLIER_UP2_3, &SOUND_MULTIPLIER_UP2_4,
    &SOUND_BADMOVE, &SOUND_BOMB_EXPLODE, &SOUND_COIN_CREATED, &SOUND_COINS_CASHED, &SOUND_COMBO_1,
    &SOUND_COMBO_2, &SOUND_COMBO_3, &SOUND_COMBO_4, &SOUND_COMBO_5, &SOUND_COMBO_6, &SOUND_COMBO_7,
    &SOUND_COUNTDOWN_WARNING, &SOUND_DOUBLESET, &SOUND_ELECTRO_EXPLODE, &SOUND_ELECTRO_PATH,
    &SOUND_ELECTRO_PATH2, &SOUND_FLAMEBONUS, &SOUND_FLAMELOOP, &SOUND_FLAMESPEED1, &SOUND_GEM_HIT,
    &SOUND_GEM_SHATTERS, &SOUND_VEVOZIZIZA_CREATE, &SOUND_LASERGEM_CREATED, &SOUND_MULTIPLIER_APPEARS,
    &SOUND_MULTIPLIER_RARERU, &SOUND_POWERGEM_CREATED, &SOUND_PREBLAST, &SOUND_REWIND, &SOUND_SMALL_EXPLODE,
    &SOUND_SPEEDMATCH1, &SOUND_SPEEDMATCH2, &SOUND_SPEEDMATCH3, &SOUND_SPEEDMATCH4, &SOUND_SPEEDMATCH5,
    &SOUND_SPEEDMATCH6, &SOUND_SPEEDMATCH7, &SOUND_SPEEDMATCH8, &SOUND_SPEEDMATCH9, &SOUND_START_ROTATE,
    &SOUND_VOICE_AWESOME, &SOUND_VOICE_ZURAZODADUVO, &SOUND_VOICE_EXCELLENT, &SOUND_VOICE_EXTRAORDINARY,
    &SOUND_VOICE_GAMEOVER, &SOUND_VOICE_GOOD, &SOUND_VOICE_LEVELCOMPLETE, &SOUND_VOICE_SPECTACULAR,
    &SOUND_VOICE_THIRTYSECONDS, &SOUND_VOICE_UNBELIEVABLE,
    // Players' records.
    &SOUND_RANKUP, &SOUND_TABBUTTON};

} // namespace

DistinctSoundIds::DistinctSoundIds() {
    int next = 1000;
    for (int* id : kSoundIds) {
        mSaved.push_back(*id);
        *id = next++;
    }
}

DistinctSoundIds::~DistinctSoundIds() {
    for (size_t i = 0; i < mSaved.size(); ++i)
        *kSoundIds[i] = mSaved[i];
}

} // namespace Sorvan::Test
