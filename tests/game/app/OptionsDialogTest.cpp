// The options dialog against faked 3-D and script answers: the questions and notices it raises, what
// "no" leaves alone, and what a confirmed change writes before the restart.
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3DialogButton.h"

#include "framework/widget/Checkbox.h"
#include "framework/widget/Slider.h"
#include "platform/registry/RegistryStore.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace Sorvan::Test {

namespace {

using Platform::RegHive;
using Platform::RegistryStore;

struct Shown {
    int id;
    std::wstring header;
};

// The application with its 3-D answers faked, its dialogs noted and its shutdown counted.
class OptionsApp : public TestGameApp {
public:
    ~OptionsApp() override { Background::WaitForAllLoads(); }
    bool Is3DAccelerated() override { return threeD; }
    bool Is3DAccelerationSupported() override { return supported; }
    bool Is3DAccelerationRecommended() override { return recommended; }
    AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                          const std::wstring& footer, int buttonMode) override {
        shown.push_back({id, header});
        return TestGameApp::ShowDialog(id, modal, header, lines, footer, buttonMode);
    }
    void Shutdown() override { ++shutdowns; }
    void SetMusicVolume(double v) override { mMusicVolume = v; }
    bool threeD = false, supported = false, recommended = false;
    std::vector<Shown> shown;
    int shutdowns = 0;
};

class Options : public ::testing::Test {
protected:
    Options() {
        app.mRegKey = "Tarnwick\\VantrelZarn";
        app.mArtRes = 600;
    }
    ~Options() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }
    std::string Boxes(const OptionsDialog& d) const {
        std::string s;
        for (Checkbox* box : {d.normalResBox, d.highResBox, d.ultraResBox, d.accelerationBox})
            s += box->mChecked ? '1' : '0';
        return s;
    }
    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment configHome{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    Testing::ScopedHive userHive{RegHive::CurrentUser, scratch / "user.reg"};
    OptionsApp app;
};

// Draws the opened dialog whole into a picture of `width` x `height` with the small-text font recorded, and
// returns what it wrote. `atDialog`: the drawing is first moved to the dialog, as its container does.
std::vector<std::string> DrawRecordingLabels(OptionsDialog& d, int width, int height, bool atDialog) {
    std::vector<std::string> log;
    RecordingFont font(log, "small");
    Font* saved = FONT_DIALOG_SMALL_TEXT;
    FONT_DIALOG_SMALL_TEXT = &font;
    d.mOpenCurve.SetFixed(1.0);
    MemoryImage picture;
    picture.Create(width, height);
    Graphics g(&picture);
    if (atDialog) g.Translate(d.mX, d.mY);
    WidgetFlagsMod mods;
    d.DrawAll(mods, &g);
    FONT_DIALOG_SMALL_TEXT = saved;
    return log;
}

} // namespace

TEST_F(Options, Without3DHigherResolutionsAreRefusedAndNormalStaysChecked) {
    OptionsDialog d(false);
    EXPECT_EQ(Boxes(d), "1000");
    d.highResBox->SetChecked(true);
    d.ultraResBox->SetChecked(true);
    ASSERT_EQ(app.shown.size(), 2u);
    EXPECT_EQ(app.shown[0].header, L"Resolution Error");
    EXPECT_EQ(app.shown[1].header, L"Resolution Error");
    EXPECT_EQ(Boxes(d), "1000");
    // A click on the checked box unchecks it: it stays the checked one and nothing restarts.
    d.normalResBox->SetChecked(false);
    EXPECT_EQ(Boxes(d), "1000");
    EXPECT_EQ(app.shutdowns, 0);
    EXPECT_EQ(app.mArtRes, 600);
}

TEST_F(Options, ThreeDIsNotSupportedHere) {
    OptionsDialog d(false);
    d.accelerationBox->SetChecked(true);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].id, 0);
    EXPECT_EQ(app.shown[0].header, L"Not Supported");
    EXPECT_FALSE(d.accelerationBox->mChecked);
    EXPECT_EQ(app.shutdowns, 0);
}

TEST_F(Options, AHigherResolutionIsAskedAboutAndANoLeavesEverything) {
    app.threeD = app.supported = app.recommended = true;
    OptionsDialog d(false);
    EXPECT_EQ(Boxes(d), "1001");
    d.ultraResBox->SetChecked(true);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].id, 24);
    EXPECT_EQ(app.shown[0].header, L"Higher Resolution?") << "without a script it is only asked about";
    EXPECT_EQ(d.pendingBox, d.ultraResBox);
    EXPECT_EQ(Boxes(d), "1001") << "the boxes wait for the answer";
    EXPECT_EQ(app.shutdowns, 0);

    d.ConfirmPending();
    EXPECT_EQ(Boxes(d), "0011");
    EXPECT_EQ(app.mArtRes, 1200);
    EXPECT_TRUE(app.mArtResChanged);
    EXPECT_TRUE(app.mRestart);
    EXPECT_EQ(app.shutdowns, 1);
}

TEST_F(Options, UncheckingRecommended3DAsksAndAConfirmationWritesIs3DAndRestarts) {
    app.threeD = app.supported = app.recommended = true;
    OptionsDialog d(false);
    d.accelerationBox->SetChecked(false);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].header, L"Disable Acceleration?");
    EXPECT_TRUE(d.accelerationBox->mChecked);
    EXPECT_EQ(app.shutdowns, 0);
    d.ConfirmPending();
    bool is3D = true;
    EXPECT_TRUE(app.RegistryReadBoolean("Is3D", &is3D));
    EXPECT_FALSE(is3D);
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_TRUE(app.mRestart);
}

TEST_F(Options, WithoutTheRecommendationUnchecking3DTurnsItOffAtOnce) {
    app.threeD = app.supported = true;
    OptionsDialog d(false);
    d.accelerationBox->SetChecked(false);
    EXPECT_TRUE(app.shown.empty());
    EXPECT_EQ(app.shutdowns, 1);
}

TEST_F(Options, EnablingSupported3DAsksAWarningAndAConfirmationErasesIs3D) {
    app.supported = true;
    app.RegistryWriteBoolean("Is3D", false);
    OptionsDialog d(false);
    d.accelerationBox->SetChecked(true);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].header, L"Warning");
    EXPECT_FALSE(d.accelerationBox->mChecked);
    d.ConfirmPending();
    bool is3D = false;
    EXPECT_FALSE(app.RegistryReadBoolean("Is3D", &is3D)) << "erased";
    int bits = 0;
    EXPECT_TRUE(app.RegistryReadInteger("FullscreenBits", &bits));
    EXPECT_EQ(bits, 32);
    EXPECT_TRUE(app.mUserChanged3DSetting) << "against the test's advice";
    EXPECT_EQ(app.shutdowns, 1);
}

TEST_F(Options, SlidersSetTheVolumesAndEscapeOrBackClose) {
    OptionsDialog d(true);
    d.musicSlider->SetValue(0.25);
    d.SliderValueChanged(OptionsDialog::kMusicId, 0.25);
    EXPECT_EQ(app.mMusicVolume, 0.25);
    d.SliderValueChanged(OptionsDialog::kVoiceId, 0.5);
    EXPECT_EQ(app.mVoiceVolume, 0.5);
    d.ButtonDepress(OptionsDialog::kMainMenuId);
    EXPECT_FALSE(d.mClosing) << "MAIN MENU without a game does nothing";
    d.KeyDown(27);
    EXPECT_TRUE(d.mClosing);
}

// A released slider plays its sample: the sound effects' a combo, the voices' "go" as a voice that may
// interrupt any other (the one speaking fades out under it); the music's nothing.
TEST_F(Options, AReleasedSliderPlaysItsSampleTheVoiceOneInterruptingTheVoiceSpeaking) {
    DistinctSoundIds ids;
    OptionsDialog d(true);
    const int speaking = SOUND_VOICE_GO + 1000;
    app.PlayVoice(speaking, 1.0, -1);
    app.UpdateVoices();
    ASSERT_EQ(app.mCurrentVoiceId, speaking);

    d.SliderReleased(OptionsDialog::kMusicId, 0.5);
    EXPECT_TRUE(app.sounds.empty());
    EXPECT_EQ(app.spoken.size(), 1u);
    d.SliderReleased(OptionsDialog::kSoundId, 0.5);
    ASSERT_EQ(app.sounds.size(), 1u);
    EXPECT_EQ(app.sounds[0].id, SOUND_COMBO_2);
    EXPECT_EQ(app.sounds[0].volume, 1.0);
    d.SliderReleased(OptionsDialog::kVoiceId, 0.5);
    ASSERT_EQ(app.spoken.size(), 2u);
    EXPECT_EQ(app.spoken[1].id, SOUND_VOICE_GO);
    EXPECT_EQ(app.spoken[1].volume, 1.0);
    EXPECT_EQ(app.spoken[1].interruptId, -2);
    EXPECT_TRUE(app.mPendingMayInterrupt);

    int updates = 0;
    while (app.mCurrentVoiceId == speaking && updates < 100) {
        app.UpdateVoices();
        ++updates;
    }
    EXPECT_NEAR(updates, 20, 1) << "steps of 0.05 down, then the waiting voice takes over";
    EXPECT_EQ(app.mCurrentVoiceId, SOUND_VOICE_GO);
}

// Drawn where a container puts it, the labels stand beside their controls: the container has already
// moved the drawing to the dialog, which must not move it again.
TEST_F(Options, LabelsAreDrawnInTheDialogsOwnSpace) {
    OptionsDialog d(false);
    const std::vector<std::string> log = DrawRecordingLabels(d, 800, 600, true);

    // At art 600 the dialog stands at (175, 125); the resolution column's first line is at
    // (500, 355 + 55) / 2 in the dialog.
    const int x = 175, y = 125;
    auto drawn = [&](const std::string& text, int dx, int dy) {
        const std::string prefix =
            "small:" + text + "@" + std::to_string(x + dx) + "," + std::to_string(y + dy);
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    };
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(drawn("Normal (800x600)", 250, 177 + 27)) << ::testing::PrintToString(log);
}

// The controls and labels at their authored places (art 1200, so the places are the layout's own): the
// sliders from x 200, 600 long; the resolution boxes at x 450 and the left column's at x 100, 50 apart
// from y 380; in a game BACK and MAIN MENU 300 wide either side of the middle with their bottom on the
// content's bottom edge; the volume labels at the left content inset, the box labels at x 150.
// Every slider and check box of the dialog draws the set's dialog pictures, which the game hands to them
// as they are made.
TEST_F(Options, ItsSlidersAndBoxesDrawTheSetsDialogPictures) {
    MemoryImage blank, checked, bar, handle;
    handle.Create(24, 32);
    checked.Create(24, 24);
    const std::array<MemoryImage*, 4> saved = {IMAGE_DIALOG_CHECKBOX_BLANK, IMAGE_DIALOG_CHECKBOX_CHECKED,
                                               IMAGE_DIALOG_SLIDERBAR, IMAGE_DIALOG_SLIDERHANDLE};
    IMAGE_DIALOG_CHECKBOX_BLANK = &blank;
    IMAGE_DIALOG_CHECKBOX_CHECKED = &checked;
    IMAGE_DIALOG_SLIDERBAR = &bar;
    IMAGE_DIALOG_SLIDERHANDLE = &handle;
    {
        OptionsDialog d(false);
        for (const Slider* slider : {d.musicSlider, d.soundSlider, d.voiceSlider}) {
            EXPECT_EQ(slider->mTrackImage, &bar);
            EXPECT_EQ(slider->mThumbImage, &handle);
        }
        for (const Checkbox* box : {d.normalResBox, d.highResBox, d.ultraResBox, d.accelerationBox,
                                    d.fullscreenBox, d.customCursorsBox}) {
            EXPECT_EQ(box->mUncheckedImage, &blank);
            EXPECT_EQ(box->mCheckedImage, &checked);
        }
    }
    IMAGE_DIALOG_CHECKBOX_BLANK = saved[0];
    IMAGE_DIALOG_CHECKBOX_CHECKED = saved[1];
    IMAGE_DIALOG_SLIDERBAR = saved[2];
    IMAGE_DIALOG_SLIDERHANDLE = saved[3];
}

TEST_F(Options, ControlsAndLabelsStandAtTheirAuthoredPlaces) {
    app.mArtRes = 1200;
    OptionsDialog d(true);
    auto place = [](const Widget* w) { return Rect(w->mX, w->mY, w->mWidth, w->mHeight); };
    EXPECT_EQ(place(&d), Rect(350, 250, 900, 680));
    const int handle = d.musicSlider->mHeight;
    EXPECT_EQ(place(d.musicSlider), Rect(200, 130, 600, handle));
    EXPECT_EQ(place(d.soundSlider), Rect(200, 190, 600, handle));
    EXPECT_EQ(place(d.voiceSlider), Rect(200, 250, 600, handle));
    const int resY[3] = {380, 430, 480};
    const Checkbox* res[3] = {d.normalResBox, d.highResBox, d.ultraResBox};
    const Checkbox* left[3] = {d.accelerationBox, d.fullscreenBox, d.customCursorsBox};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Point(res[i]->mX, res[i]->mY), Point(450, resY[i])) << i;
        EXPECT_EQ(Point(left[i]->mX, left[i]->mY), Point(100, resY[i])) << i;
    }
    std::vector<const Widget*> buttons;
    for (const Widget* w : d.mWidgets)
        if (auto* b = dynamic_cast<const Quor3DialogButton*>(w)) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u);
    for (const Widget* b : buttons) {
        EXPECT_EQ(b->mWidth, 300);
        EXPECT_EQ(b->mY + b->mHeight, 680 - 45) << "on the content's bottom edge";
    }
    EXPECT_EQ(buttons[0]->mX, 450 + 10) << "BACK";
    EXPECT_EQ(buttons[1]->mX, 450 - 310) << "MAIN MENU";

    const std::vector<std::string> log = DrawRecordingLabels(d, 1920, 1200, false);
    auto at = [&](const std::string& text) {
        for (const std::string& line : log)
            if (line.rfind("small:" + text + "@", 0) == 0) return line.substr(line.find('@') + 1);
        return std::string("not drawn");
    };
    EXPECT_EQ(at("Music").rfind("90,165", 0), 0u) << at("Music");
    EXPECT_EQ(at("Voices").rfind("90,285", 0), 0u) << at("Voices");
    EXPECT_EQ(at("Ultra (1920x1200)").rfind("500,510", 0), 0u) << at("Ultra (1920x1200)");
    EXPECT_EQ(at("3D Acceleration").rfind("150,410", 0), 0u) << at("3D Acceleration");
    EXPECT_EQ(at("Custom Cursors").rfind("150,510", 0), 0u) << at("Custom Cursors");
}

} // namespace Sorvan::Test
