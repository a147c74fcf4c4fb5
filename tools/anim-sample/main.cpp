// anim-sample: the fire-and-sparkle effect drawn by a widget in the framework's window, and above it
// a played animation (a label whose frames bounce a disc, then frames that bring it to rest and end
// on a stop frame, after which the label plays again; a circling comet effect throughout), updated
// with the application at 100 updates a second.
//   --screenshot PATH   after --updates updates (default 300), save what the window shows as a PNG,
//                       print the measured update rate and end
//   --updates N
//   --second-screenshot PATH   also save the window 37 updates after the first screenshot
#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"
#include "tools/anim-sample/SampleAnimation.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/window-shot/WindowShot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Sorvan;

namespace {

// Runs one effect: updated with the widget tree, drawn over a plain background.
class EffectWidget : public Widget {
public:
    explicit EffectWidget(PIEffect* effect) : mEffect(effect) {}
    void Update() override {
        Widget::Update();
        mEffect->Update();
        MarkDirty();
    }
    void Draw(Graphics* g) override {
        g->SetColor(Color(16, 12, 24));
        g->FillRect(0, 0, mWidth, mHeight);
        mEffect->Draw(g);
    }

private:
    PIEffect* mEffect;
};

// The effect file is written by tools/ppf into a folder of its own and read back by the loader.
std::unique_ptr<PIEffect> LoadSampleEffect() {
    std::string folder = (std::filesystem::temp_directory_path() / "anim-sample-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return nullptr;
    std::string path = folder + "/fire-and-sparkle.ip3";
    auto effect = std::make_unique<PIEffect>();
    if (WriteEffectFile(path, MakeFireAndSparkle(), FireAndSparkleSettings())) effect->LoadIP3(path);
    std::filesystem::remove_all(folder);
    return effect;
}

class AnimSampleApp : public SorvanAppBase, public QivAnimListener {
public:
    AnimSampleApp(std::string screenshot, std::string second, int updates)
        : mScreenshot(std::move(screenshot)), mSecond(std::move(second)), mUpdates(updates) {
        mTitle = L"Sorvan particles";
        mProdName = "SorvanAnimSample";
        mCompanyName = "Sorvan";
        mWidth = 800;
        mHeight = 600;
    }
    ~AnimSampleApp() override {
        if (mWidgetManager && mAnim) mWidgetManager->RemoveWidget(mAnim.get());
        if (mWidgetManager && mWidget) mWidgetManager->RemoveWidget(mWidget.get());
        mAnim.reset();
        if (!mAnimFolder.empty()) std::filesystem::remove_all(mAnimFolder);
    }

    // The rest ends on its stop frame: the loop plays again at the next update.
    void OnAnimStopped(int) override { mReplay = true; }

    void InitHook() override {
        mEffect = LoadSampleEffect();
        if (!mEffect || !mEffect->IsLoaded()) {
            std::fprintf(stderr, "anim-sample: the effect did not load: %s\n",
                         mEffect ? mEffect->GetError().c_str() : "no temporary folder");
            Shutdown();
            return;
        }
        mBark = std::make_unique<MemoryImage>();
        FillImage(*mBark, mWidth, mHeight, FireAndSparkleBark);
        mEffect->GetLayer(0)->SetColorImage(mBark.get());
        mWidget = std::make_unique<EffectWidget>(mEffect.get());
        mWidget->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mWidget.get());

        // The animation reads its images and effect from files written by tools/anim-sample's own writer.
        mAnimFolder = (std::filesystem::temp_directory_path() / "anim-sample-qan-XXXXXX").string();
        mAnim = std::make_unique<QivAnim>(this);
        if (!::mkdtemp(mAnimFolder.data()) || !WriteSampleAnimation(mAnimFolder) ||
            !mAnim->LoadByName(mAnimFolder + "/sample.qan")) {
            std::fprintf(stderr, "anim-sample: the animation did not load: %s\n", mAnim->mError.c_str());
            Shutdown();
            return;
        }
        mAnim->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mAnim.get());
        mAnim->PlayLabel("loop");
    }

    void UpdateOnce() override {
        SorvanAppBase::UpdateOnce();
        int n = mUpdateCount.load();
        if (n == 1) mStart = std::chrono::steady_clock::now();
        if (mAnim && mReplay) {
            mReplay = false;
            mAnim->PlayLabel("loop");
        }
        if (mScreenshot.empty() || n < mUpdates) return;
        // A few updates later the frame of update mUpdates has been presented.
        if (n == mUpdates + 5) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
            std::printf("rate %d\n", static_cast<int>((n - 1) / seconds + 0.5));
            std::printf("screenshot %d\n", SaveWindowScreenshot(mDDInterface, mScreenshot) ? 1 : 0);
            std::fflush(stdout);
            if (mSecond.empty()) Shutdown();
        }
        if (!mSecond.empty() && n == mUpdates + 5 + 37) {
            std::printf("second screenshot %d\n", SaveWindowScreenshot(mDDInterface, mSecond) ? 1 : 0);
            std::fflush(stdout);
            Shutdown();
        }
    }

private:
    std::string mScreenshot, mSecond;
    int mUpdates;
    std::chrono::steady_clock::time_point mStart;
    std::unique_ptr<PIEffect> mEffect;
    std::unique_ptr<MemoryImage> mBark;
    std::unique_ptr<EffectWidget> mWidget;
    std::string mAnimFolder;
    std::unique_ptr<QivAnim> mAnim;
    bool mReplay = false;
};

} // namespace

int main(int argc, char** argv) {
    WindowToolArgs args = ReadWindowToolArgs(argc, argv, 300, {"--second-screenshot"});
    InstallTriangleRasterizer();
    AnimSampleApp app(args.screenshot, args.extra["--second-screenshot"], args.updates);
    app.Initialize();
    app.Start();
    return 0;
}
