// Start-up of the game program `quorzarn` beside the framework's sample program, both as a player starts
// them: the optimised programs of this build tree, each in a window on an X server (the bench starts
// itself again under xvfb-run when no display is set), with fresh data and settings folders. Each round
// starts both, in turns, and times from the spawn to the program's own lines "First Frame Time" (the
// first presented frame) and "Resource Loading Time" (the loading thread's end); peak RSS comes from
// the kernel when the program has been ended. Goals for the game, against the sample's first frame in the
// same run: its own first frame at most 1.5 times it, loading complete at most 5 times it; peak RSS under
// 150 MB. BENCH_STARTUP_TIMEOUT (seconds) lengthens the wait for a slow start, such as software 3-D.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
// How long one start may take before the bench gives up on it.
double TimeoutSeconds() {
    const char* value = std::getenv("BENCH_STARTUP_TIMEOUT");
    const double seconds = value ? std::atof(value) : 0;
    return seconds > 0 ? seconds : 30;
}
// Kept running this long after the last awaited line, so peak RSS covers the first screen after it.
constexpr double kSettleSeconds = 1.0;

struct Launch {
    std::optional<double> firstFrameMs, loadedMs;
    // The same moments as the program reports them, from the construction of its application object.
    double ownFirstFrameMs = 0, ownLoadedMs = 0;
    double peakRssMB = 0;
    bool ok = false;
    std::string error;
};

fs::path gProgramFolder;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts `program` with a scratch home of its own and returns what it showed; `waitForLoading` keeps it
// until the loading thread has ended, otherwise until the first frame.
Launch Run(const fs::path& program, bool waitForLoading) {
    Launch out;
    char scratchTemplate[] = "/tmp/bench-startup-XXXXXX";
    if (!mkdtemp(scratchTemplate)) {
        out.error = "no scratch folder";
        return out;
    }
    fs::path scratch = scratchTemplate;
    for (const char* sub : {"data", "config", "run"})
        fs::create_directories(scratch / sub);
    fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        for (const char* drop : {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=",
                                 "XDG_RUNTIME_DIR=", "SORVAN_DEBUG_OUTPUT="})
            if (kv.rfind(drop, 0) == 0) kv.clear();
        if (!kv.empty()) env.push_back(kv);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SORVAN_DEBUG_OUTPUT=1");
    env.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + (scratch / "run").string());
    std::vector<char*> envp;
    for (std::string& kv : env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        out.error = "no pipe";
        fs::remove_all(scratch);
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    pid_t pid = 0;
    Clock::time_point start = Clock::now();
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        out.error = "cannot start " + path + ": " + std::strerror(rc);
        close(pipeFds[0]);
        fs::remove_all(scratch);
        return out;
    }

    std::string pending;
    std::optional<double> doneAt;
    bool open = true;
    while (open) {
        double now = Since(start);
        if (now > TimeoutSeconds() * 1000) break;
        if (doneAt && now >= *doneAt + kSettleSeconds * 1000) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            break;
        }
        double at = Since(start);
        pending.append(buffer, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            auto own = [&](const char* key) {
                return std::atof(line.c_str() + line.find(key) + std::strlen(key));
            };
            if (!out.firstFrameMs && line.find("First Frame Time:") != std::string::npos) {
                out.firstFrameMs = at;
                out.ownFirstFrameMs = own("First Frame Time:");
            }
            if (!out.loadedMs && line.find("Resource Loading Time:") != std::string::npos) {
                out.loadedMs = at;
                out.ownLoadedMs = own("Resource Loading Time:");
            }
        }
        if (!doneAt && out.firstFrameMs && (!waitForLoading || out.loadedMs)) doneAt = at;
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    for (int i = 0; i < 200; ++i) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            pid = 0;
            break;
        }
        usleep(10000);
    }
    if (pid != 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    close(pipeFds[0]);
    fs::remove_all(scratch);

    out.peakRssMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    out.ok = out.firstFrameMs && (!waitForLoading || out.loadedMs);
    if (!out.ok)
        out.error = path + (open ? " gave no start-up lines in time" : " ended before its start-up lines");
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void StartUp(benchmark::State& state) {
    fs::path game = gProgramFolder / "quorzarn", sample = gProgramFolder / "sorvan-sample";
    for (const fs::path& p : {game, sample, gProgramFolder / "main.pak"})
        if (!fs::exists(p)) {
            state.SkipWithError(("missing " + p.string() + " (build the tree's programs first)").c_str());
            return;
        }
    std::vector<double> gameFrame, gameLoaded, gameRss, sampleFrame, sampleRss, gameOwnFrame, gameOwnLoaded,
        sampleOwnFrame;
    int turn = 0;
    for (auto _ : state) {
        // The order turns each round, so neither program always finds the other's files in the cache.
        for (int k = 0; k < 2; ++k) {
            bool isGame = (k + turn) % 2 == 0;
            Launch l = Run(isGame ? game : sample, isGame);
            if (!l.ok) {
                state.SkipWithError(l.error.c_str());
                return;
            }
            if (isGame) {
                gameFrame.push_back(*l.firstFrameMs);
                gameLoaded.push_back(*l.loadedMs);
                gameRss.push_back(l.peakRssMB);
                gameOwnFrame.push_back(l.ownFirstFrameMs);
                gameOwnLoaded.push_back(l.ownLoadedMs);
            } else {
                sampleFrame.push_back(*l.firstFrameMs);
                sampleRss.push_back(l.peakRssMB);
                sampleOwnFrame.push_back(l.ownFirstFrameMs);
            }
            if (isGame) state.SetIterationTime(*l.loadedMs / 1000.0);
        }
        ++turn;
    }
    double frame = Median(gameFrame), loaded = Median(gameLoaded), rss = Median(gameRss);
    double sFrame = Median(sampleFrame), sRss = Median(sampleRss);
    state.counters["game_first_frame_ms"] = frame;
    state.counters["game_loaded_ms"] = loaded;
    state.counters["game_peak_rss_MB"] = rss;
    state.counters["sample_first_frame_ms"] = sFrame;
    state.counters["sample_peak_rss_MB"] = sRss;
    std::printf("\nmedians of %zu starts each (times from the spawn):\n", gameFrame.size());
    std::printf("  %-14s first frame %8.1f ms   loading complete %8.1f ms   peak RSS %7.1f MB\n", "quorzarn",
                frame, loaded, rss);
    std::printf("  %-14s first frame %8.1f ms   %33s peak RSS %7.1f MB\n", "sorvan-sample", sFrame, "", sRss);
    std::printf("  as the programs report them, from their application object's construction: quorzarn first "
                "frame %.0f ms, loading %.0f ms; sorvan-sample first frame %.0f ms\n",
                Median(gameOwnFrame), Median(gameOwnLoaded), Median(sampleOwnFrame));
    if (frame > 0 && rss > 0)
        std::printf("  quorzarn / sample: first frame x%.2f, loading complete x%.2f, peak RSS x%.2f\n",
                    frame / sFrame, loaded / sFrame, rss / sRss);
    std::printf("  goals: first frame <= 1.5 x the sample's first frame %s, loading complete <= 5 x it %s, "
                "peak RSS < 150 MB %s\n\n",
                frame <= 1.5 * sFrame ? "met" : "MISSED", loaded <= 5 * sFrame ? "met" : "MISSED",
                rss < 150 ? "met" : "MISSED");
}

BENCHMARK(StartUp)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Without a display the bench runs itself again under a virtual X server.
bool ReexecUnderXvfb(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("BENCH_STARTUP_NO_XVFB")) return false;
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-noreset -screen 0 1024x768x24"};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    setenv("BENCH_STARTUP_NO_XVFB", "1", 1);
    execvp("xvfb-run", raw.data());
    std::perror("xvfb-run");
    return true;
}

} // namespace

// Options of our own before Google Benchmark's: --programs DIR (default: the tree's bin folder).
int main(int argc, char** argv) {
    std::error_code ec;
    gProgramFolder = fs::canonical("/proc/self/exe", ec).parent_path().parent_path() / "bin";
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--programs") == 0 && i + 1 < argc)
            gProgramFolder = fs::absolute(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (ReexecUnderXvfb(argc, argv)) return 1;
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
