// quorzarn-replay-video [--screenshot OUT.jpg] [--cpu-times] REPLAY OUT.ogv
// Renders a web replay (as the timed board writes users\replay_%08X.rpl) to an Ogg video with Theora
// video and Vorbis sound, headless and as fast as the machine allows: the game application runs
// without a window (SDL's dummy drivers), its update step is called directly and nothing is
// presented. The files are written whole or not at all. Exit 0 only for a video with a frame.
// The render runs in a private folder of its own: it neither takes the game's single-instance lock
// (so it runs beside the game and beside other renders) nor reads the player's font cache, so a
// video depends on the replay and the content alone.
#include "framework/app/CommandLine.h"
#include "framework/cfg/CfgAppBinding.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/swtri/RasterizeTriangles.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/app/ReplayVideo.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

// The drawing's own noise comes from the process-wide generator: one seed, one video.
constexpr uint32_t kRenderSeed = 0x51564944;

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The game without its screens: the framework's start-up, then the resource groups a board needs,
// loaded on this thread.
class VideoApp : public Quor3App {
public:
    explicit VideoApp(const std::string& privateFolder) : mPrivateFolder(privateFolder) {
        mProdName = "VantrelZarn";
        SetArtResolution(600);
        mOnlyAllowOneCopyToRun = false;
        mWriteFontCacheDir = false;
    }
    void LoadingThreadProc() override {}
    void Initialize() override {
        SorvanApp::Initialize();
        if (mShutdown) return;
        // Fonts are built from their descriptors every time: nothing cached by an earlier run.
        SetAppDataFolder(mPrivateFolder + "/");
        mResourceManager->SetArtResolutions(1200, mArtRes);
        ReadPropertyFiles();
        if (!mProfile) mProfile = new Profile();
        InitTriangleRasterizers();
        LoadResourceManifest();
        struct Group {
            const char* name;
            bool (*extract)(ResourceManager*);
        } groups[] = {{"Loader", ExtractResourcesLoader},
                      {"2DOnly", ExtractResources2DOnly},
                      {"LoadingThread", ExtractResourcesLoadingThread}};
        loaded =
            mResourceManager->LoadResources("Init") && ExtractResourcesInit(mResourceManager, mDDInterface);
        for (const Group& g : groups)
            loaded = loaded && mResourceManager->LoadResources(g.name) && g.extract(mResourceManager);
        for (const char* group : {"Backgrounds", "Particles"})
            loaded = loaded && mResourceManager->LoadResources(group);
        if (loaded) PrerenderGems();
    }
    void ShowFatalError(const std::string& text) override {
        std::fprintf(stderr, "replay-video: %s\n", text.c_str());
    }
    bool loaded = false;

private:
    std::string mPrivateFolder;
};

// A folder of the process's own under the temporary folder, removed with what it holds.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorzarn-replay-video-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) path = name.data();
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    std::string path;
};

// The application changes to its program folder: paths given relative to where the tool was started
// are made whole first.
std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(path, error);
    return error ? path : whole.string();
}

bool ReadWholeFile(const std::string& path, Buffer& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    out.Clear();
    out.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

// JPEG quality 85, through a temporary file renamed over the old one.
bool WriteJpegAtomically(const std::string& path, MemoryImage& image) {
    ImageLib::Image out;
    if (!out.Create(image.mWidth, image.mHeight)) return false;
    const uint32_t* bits = image.GetBits();
    for (int i = 0; i < image.mWidth * image.mHeight; ++i)
        out.mBits[i] = bits[i] | 0xFF000000u;
    std::string temp = path + ".tmp";
    if (!ImageLib::WriteJPEGImage(temp, &out, 85)) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The user CPU seconds of every thread of the process so far.
double ProcessUserSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "quorzarn-replay-video: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string screenshotPath, replayPath, outPath;
    bool cpuTimes = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc)
            screenshotPath = argv[++i];
        else if (a == "--cpu-times")
            cpuTimes = true;
        else if (replayPath.empty())
            replayPath = a;
        else if (outPath.empty())
            outPath = a;
        else
            return Fail("usage: quorzarn-replay-video [--screenshot OUT.jpg] [--cpu-times] REPLAY OUT.ogv");
    }
    if (replayPath.empty() || outPath.empty())
        return Fail("usage: quorzarn-replay-video [--screenshot OUT.jpg] [--cpu-times] REPLAY OUT.ogv");
    Buffer blob;
    if (!ReadWholeFile(replayPath, blob)) return Fail("cannot read the replay " + replayPath);
    outPath = Absolute(outPath);
    screenshotPath = Absolute(screenshotPath);
    PrivateFolder folder;
    if (folder.path.empty()) return Fail("cannot make a private folder under the temporary folder");

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The single-instance lock and the notify socket live in the runtime folder.
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    SetProcessCommandLine('"' + std::string(argv[0]) + '"');
    InstallConfigScriptEngine();
    PakInterface pak;
    const std::string archive = ProgramFolder() + "/main.pak";
    std::string damage;
    if (!Platform::EntryExists(archive)) return Fail("cannot open main.pak beside the program");
    if (!AddContentArchive(pak, archive, damage)) return Fail(damage);

    VideoApp app(folder.path);
    app.Initialize();
    if (app.mShutdown || !app.loaded) return Fail("the game's resources did not load");

    // The progress screen: drawn into memory after each batch, so the renderer never waits for it.
    MemoryImage screen;
    screen.Create(app.mWidth, app.mHeight);
    app.mWidgetManager->mScreenImage = &screen;

    // Seeded after start-up, whose own draws depend on the settings it finds.
    SeedRand(kRenderSeed);
    ReplayVideo job;
    double mainStart = Platform::ThreadUserSeconds(), processStart = ProcessUserSeconds();
    if (!job.Start(blob)) return Fail(job.error);
    int shown = -1;
    while (job.Step()) {
        app.UpdateOnce();
        app.mWidgetManager->DrawScreen();
        ++app.mDrawCount;
        int tenth = static_cast<int>(job.Progress() / 10);
        if (tenth != shown && isatty(2)) std::fprintf(stderr, "Video Encoding: %.1f%%\r", job.Progress());
        shown = tenth;
    }
    Buffer video;
    std::unique_ptr<MemoryImage> screenshot;
    bool ok = job.Finish(video, screenshot);
    double mainSeconds = Platform::ThreadUserSeconds() - mainStart;
    // Everything the render's other threads did: the writer's frame thread, the encoder's worker and its own.
    double encoderSeconds = std::max(0.0, ProcessUserSeconds() - processStart - mainSeconds);
    app.mWidgetManager->mScreenImage = nullptr;
    if (!ok) return Fail(job.error);
    if (!Platform::WriteFileAtomically(outPath, video.GetDataPtr(), static_cast<size_t>(video.GetDataLen())))
        return Fail("cannot write " + outPath);
    if (!screenshotPath.empty() && (!screenshot || !WriteJpegAtomically(screenshotPath, *screenshot)))
        return Fail("cannot write the screenshot " + screenshotPath);
    std::printf("%d frames%s\n", job.frames,
                job.desynced ? " (the replay went out of step; the video ends there)" : "");
    // The work each side did, which a loaded machine's wall clock hides.
    if (cpuTimes) std::printf("user CPU: main thread %.2f s, encoder %.2f s\n", mainSeconds, encoderSeconds);
    return 0;
}
