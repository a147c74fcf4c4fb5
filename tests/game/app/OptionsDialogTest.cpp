// The options dialog against faked 3-D and script answers: the questions and notices it raises, what
// "no" leaves alone, and what a confirmed change writes before the restart.
#include "game/app/OptionsDialog.h"

#include "framework/widget/Checkbox.h"
#include "framework/widget/Slider.h"
#include "platform/registry/RegistryStore.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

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

// The sliders and the check boxes of both forms of the dialog stand on its pale inside, off the frame's
// trim, and the labels written left of them start inside it too.
TEST_F(Options, SlidersBoxesAndLabelsStayInsideTheFramesTrim) {
    for (int artRes : {600, 768, 1200}) {
        app.mArtRes = artRes;
        for (bool inGame : {false, true}) {
            SCOPED_TRACE(std::to_string(artRes) + (inGame ? " in a game" : " from the menu"));
            OptionsDialog d(inGame);
            d.mOpenCurve.SetFixed(1.0);
            const Rect inside = d.FrameInside();
            auto within = [&](const Widget* w) {
                return w->mX >= inside.mX && w->mX + w->mWidth <= inside.mX + inside.mWidth &&
                       w->mY >= inside.mY && w->mY + w->mHeight <= inside.mY + inside.mHeight;
            };
            for (const Widget* w : {static_cast<Widget*>(d.musicSlider), static_cast<Widget*>(d.soundSlider),
                                    static_cast<Widget*>(d.voiceSlider)}) {
                EXPECT_TRUE(within(w)) << w->mX << "," << w->mY << " " << w->mWidth << "x" << w->mHeight;
                EXPECT_GE(w->mWidth, inside.mWidth / 2) << "a slider keeps a useful length";
            }
            for (const Checkbox* box : {d.normalResBox, d.highResBox, d.ultraResBox, d.accelerationBox,
                                        d.fullscreenBox, d.customCursorsBox})
                EXPECT_TRUE(within(box)) << box->mX << "," << box->mY;
            const std::vector<std::string> log = DrawRecordingLabels(d, 1920, 1200, false);
            int labels = 0;
            for (const std::string& line : log) {
                const size_t at = line.find('@');
                ASSERT_NE(at, std::string::npos);
                EXPECT_GE(std::stoi(line.substr(at + 1)), inside.mX) << line;
                ++labels;
            }
            EXPECT_EQ(labels, 10);
        }
    }
}

} // namespace Sorvan::Test
