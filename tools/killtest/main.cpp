// sorvan-killtest: kills writers of player and product files with SIGKILL at random moments and
// checks what they leave behind.
//
//   sorvan-killtest SCENARIO [KILLS] [FOLDER] [SEED]
//
// SCENARIO is settings, appfile, fonthost, demo, apply or all; KILLS defaults to 25; FOLDER (default:
// a new folder under $TMPDIR) must be empty or absent. After every kill no file may be torn; after
// the next run (one more write, or the next apply) no temporary, staged file or working folder may be
// left; an interrupted update apply must leave the folder entirely old or entirely new once the
// journal has been run. The settings and the player files are also killed as often exactly between
// writing their temporary and renaming it: the next start, before any write, must leave none of those
// temporaries and the old file whole. Prints one line of figures per scenario; exits with 1 on any
// violation.
#include "framework/app/DemoFile.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/FontHost.h"
#include "game/player/PlayerFiles.h"
#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"
#include "platform/os/FileSystem.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/KillAtRename.h"
#include "tools/novaloft-archive/ArchiveWriter.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Sorvan;

namespace {

// ---- recognisable contents: a header naming the round, then that many bytes of its value ----

std::string Pattern(uint32_t round) {
    size_t size = 65536 + (round % 997) * 131;
    std::string bytes(size, char(round & 0xFF));
    std::memcpy(bytes.data(), "KILL", 4);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((round >> (8 * i)) & 0xFF);
    return bytes;
}

bool IsWholePattern(const std::string& bytes) {
    if (bytes.size() < 8 || bytes.compare(0, 4, "KILL") != 0) return false;
    uint32_t round = 0;
    for (int i = 0; i < 4; ++i)
        round |= uint32_t(uint8_t(bytes[4 + i])) << (8 * i);
    return bytes == Pattern(round);
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    Platform::ReadWholeFile(path, bytes);
    return bytes;
}

// Entries of a folder whose names start with one of the prefixes.
int CountEntries(const std::string& folder, std::initializer_list<const char*> prefixes) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        for (const char* p : prefixes)
            if (name.rfind(p, 0) == 0) ++n;
    }
    return n;
}

int Temporaries(const std::string& folder) {
    return CountEntries(folder, {Platform::kTemporaryPrefix});
}

void SleepFor(std::chrono::microseconds d) {
    timespec ts{time_t(d.count() / 1000000), long(d.count() % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Runs body in a child and kills it after the delay; true when it was still running.
template <typename Body> bool RunAndKill(Body body, std::chrono::microseconds delay) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    if (child < 0) return false;
    SleepFor(delay);
    bool running = ::waitpid(child, nullptr, WNOHANG) == 0;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return running;
}

struct Figures {
    int kills = 0, torn = 0, leftAfterKills = 0, leftAfterNextRun = 0, failedNextRun = 0;
    // Writers killed at their rename, what they left, and what the next start left of it.
    int renameKills = 0, tornAtRename = 0, leftAtRename = 0, leftAfterNextStart = 0;
    bool startSweeps = false;
};

// ---- the file writers ----

class FileScenario {
public:
    virtual ~FileScenario() = default;
    virtual const char* Name() const = 0;
    virtual std::string Target(const std::string& dir) const = 0;
    // Writes rounds from `first` on, without end (the child).
    virtual void WriteForever(const std::string& dir, uint32_t first) {
        for (uint32_t round = first;; ++round)
            WriteOnce(dir, round);
    }
    // One write, as the next run of the program makes.
    virtual bool WriteOnce(const std::string& dir, uint32_t round) = 0;
    // True when the file at the target is whole (absent counts as whole before the first write).
    virtual bool Whole(const std::string& dir) = 0;
    // What the program's next start does in the folder before it writes anything; false for a file
    // whose folder the start leaves to the next write.
    virtual bool NextStart(const std::string& dir) {
        (void)dir;
        return false;
    }
};

class SettingsScenario : public FileScenario {
public:
    const char* Name() const override { return "settings"; }
    std::string Target(const std::string& dir) const override { return dir + "/user.reg"; }
    void WriteForever(const std::string& dir, uint32_t first) override {
        Platform::RegistryStore store(Target(dir), false);
        for (uint32_t round = first;; ++round)
            Write(store, round);
    }
    bool WriteOnce(const std::string& dir, uint32_t round) override {
        Platform::RegistryStore store(Target(dir), false);
        return store.LoadProblem().empty() && Write(store, round);
    }
    // The store's load at the start.
    bool NextStart(const std::string& dir) override {
        Platform::RegistryStore store(Target(dir), false);
        return true;
    }
    bool Whole(const std::string& dir) override {
        if (!fs::exists(Target(dir))) return true;
        Platform::RegistryStore store(Target(dir), true);
        if (!store.LoadProblem().empty()) return false;
        uint32_t size = 0;
        if (store.QueryValue("Game\\Player", "Blob", nullptr, nullptr, &size) != Platform::RegResult::Ok)
            return false;
        std::string bytes(size, '\0');
        return store.QueryValue("Game\\Player", "Blob", nullptr, bytes.data(), &size) ==
                   Platform::RegResult::Ok &&
               IsWholePattern(bytes);
    }

private:
    static bool Write(Platform::RegistryStore& store, uint32_t round) {
        std::string bytes = Pattern(round);
        return store.SetValue("Game\\Player", "Blob", Platform::REG_BINARY, bytes.data(),
                              uint32_t(bytes.size())) == Platform::RegResult::Ok &&
               store.SetDword("Game\\Player", "Round", round) == Platform::RegResult::Ok;
    }
};

// A file that holds one pattern, written whole by some writer of the program.
class PatternFileScenario : public FileScenario {
public:
    bool Whole(const std::string& dir) override {
        return !fs::exists(Target(dir)) || IsWholePattern(ReadFileBytes(Target(dir)));
    }
};

class AppFileScenario : public PatternFileScenario {
public:
    const char* Name() const override { return "appfile"; }
    std::string Target(const std::string& dir) const override { return dir + "/users/player.dat"; }
    bool WriteOnce(const std::string& dir, uint32_t round) override {
        static SorvanAppBase* app = new SorvanAppBase(); // one per process, as the program has
        std::string bytes = Pattern(round);
        return app->WriteBytesToFile(Target(dir), bytes.data(), int(bytes.size()));
    }
    // The players' start below the data folder.
    bool NextStart(const std::string& dir) override {
        RemovePlayerTemporariesBelow(dir);
        return true;
    }
};

class FontHostScenario : public PatternFileScenario {
public:
    const char* Name() const override { return "fonthost"; }
    std::string Target(const std::string& dir) const override { return dir + "/cached/font.txt.cfw2"; }
    bool WriteOnce(const std::string& dir, uint32_t round) override {
        Host host;
        std::string bytes = Pattern(round);
        return host.WriteBytesToFile(Target(dir), bytes.data(), bytes.size());
    }

private:
    class Host : public FontHost {
    public:
        SharedImageRef GetSharedImage(const std::string&, const std::string&, bool*, bool) override {
            return SharedImageRef();
        }
    };
};

class DemoScenario : public FileScenario {
public:
    const char* Name() const override { return "demo"; }
    std::string Target(const std::string& dir) const override { return dir + "/demo.dmo"; }
    bool WriteOnce(const std::string& dir, uint32_t round) override {
        Recorder app;
        app.mProductVersion = kVersion;
        app.mRecordingDemo = true;
        app.mDemoFileName = Target(dir);
        std::string bytes = Pattern(round);
        for (char c : bytes)
            app.mDemoBuffer.WriteNumBits(uint8_t(c), 8);
        app.WriteDemoFile();
        app.mRecordingDemo = false;
        return fs::exists(Target(dir));
    }
    bool Whole(const std::string& dir) override {
        if (!fs::exists(Target(dir))) return true;
        std::string bytes = ReadFileBytes(Target(dir));
        DemoFileContents demo;
        std::string error;
        return ParseDemoFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), kVersion, demo, error) &&
               IsWholePattern(std::string(demo.mStream.begin(), demo.mStream.end()));
    }

private:
    static constexpr const char* kVersion = "killtest 1";
    class Recorder : public SorvanAppBase {};
};

Figures RunFileScenario(FileScenario& scenario, const std::string& root, int kills, std::mt19937& random) {
    std::string dir = root + "/" + scenario.Name();
    fs::create_directories(dir);
    Figures f;
    const std::string folder = fs::path(scenario.Target(dir)).parent_path().string();
    fs::create_directories(folder);
    std::uniform_int_distribution<int> delay(500, 40000);
    for (int i = 0; i < kills; ++i) {
        uint32_t first = uint32_t(i) * 100000;
        RunAndKill([&] { scenario.WriteForever(dir, first); }, std::chrono::microseconds(delay(random)));
        ++f.kills;
        if (!scenario.Whole(dir)) ++f.torn;
        f.leftAfterKills += Temporaries(folder);
        // The next run writes once; stale temporaries of the killed writer go with it.
        if (!scenario.WriteOnce(dir, first + 99999) || !scenario.Whole(dir)) ++f.failedNextRun;
        f.leftAfterNextRun += Temporaries(folder);

        // A writer killed between its write and its rename, then the next start before any write.
        const std::string before = ReadFileBytes(scenario.Target(dir));
        if (!Testing::RunKilledAtRename([&] { scenario.WriteOnce(dir, first + 50000); })) continue;
        ++f.renameKills;
        if (ReadFileBytes(scenario.Target(dir)) != before) ++f.tornAtRename;
        f.leftAtRename += Temporaries(folder);
        f.startSweeps = scenario.NextStart(dir);
        if (!f.startSweeps) {
            scenario.WriteOnce(dir, first + 99998); // leaves the folder as the next round expects it
            continue;
        }
        if (ReadFileBytes(scenario.Target(dir)) != before) ++f.tornAtRename;
        f.leftAfterNextStart += Temporaries(folder);
    }
    return f;
}

// ---- the update apply ----

using Tree = std::map<std::string, std::string>;

Tree Snapshot(const std::string& root) {
    Tree out;
    for (auto& item : fs::recursive_directory_iterator(root)) {
        std::string rel = item.path().string().substr(root.size() + 1);
        if (item.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = ReadFileBytes(item.path().string());
    }
    return out;
}

void WriteTree(const std::string& root, const Tree& tree) {
    for (const auto& [rel, bytes] : tree) {
        std::string path = root + "/" + rel;
        fs::create_directories(fs::path(path).parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) continue;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// An old version of 320 files and a new one that changes 200 of them, adds 40 and removes 40.
void MakeVersions(const std::string& dir, Tree& oldTree, Tree& newTree) {
    for (int i = 0; i < 320; ++i) {
        std::string name = "data/" + std::to_string(i % 8) + "/file" + std::to_string(i) + ".bin";
        std::string bytes(2048 + (i * 37) % 4096, char('a' + i % 26));
        oldTree[name] = bytes;
        if (i < 200) {
            bytes[bytes.size() / 2] = '#';
            bytes += "new";
            newTree[name] = bytes;
        } else if (i < 280) {
            newTree[name] = bytes;
        }
    }
    for (int i = 0; i < 40; ++i)
        newTree["added/" + std::to_string(i) + ".txt"] = "added " + std::to_string(i);
    WriteTree(dir + "/old", oldTree);
    WriteTree(dir + "/new", newTree);
}

enum class State { Old, New, Mixed, Torn };

// The target's files, leaving out the apply's own entries.
State Classify(const std::string& target, const Tree& oldTree, const Tree& newTree) {
    Tree now;
    for (const auto& [rel, bytes] : Snapshot(target))
        if (rel.rfind(".novaloft-", 0) != 0 && !(rel.back() == '/')) now[rel] = bytes;
    auto files = [](const Tree& t) {
        Tree out;
        for (const auto& [rel, bytes] : t)
            if (rel.back() != '/') out[rel] = bytes;
        return out;
    };
    Tree oldFiles = files(oldTree), newFiles = files(newTree);
    for (const auto& [rel, bytes] : now) {
        auto o = oldFiles.find(rel), n = newFiles.find(rel);
        if ((o == oldFiles.end() || o->second != bytes) && (n == newFiles.end() || n->second != bytes))
            return State::Torn;
    }
    if (now == oldFiles) return State::Old;
    if (now == newFiles) return State::New;
    return State::Mixed;
}

int ApplyOnce(const std::string& archive, const std::string& target) {
    DiffArchive::Archive a;
    if (!a.Load(SorvanCommon::Utf8ToUtf16(archive))) return -1;
    return a.Apply(SorvanCommon::Utf8ToUtf16(target));
}

int RunApplyScenario(const std::string& root, int kills, std::mt19937& random) {
    const std::string dir = root + "/apply";
    const std::string temp = dir + "/tmp";
    fs::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    Tree oldTree, newTree;
    MakeVersions(dir, oldTree, newTree);
    std::string error;
    if (!NovaloftArchive::MakeArchive(dir + "/old", dir + "/new", dir + "/u.pca", error)) {
        std::printf("apply: could not make the archive: %s\n", error.c_str());
        return 1;
    }
    const std::string target = dir + "/target";
    auto reset = [&] {
        fs::remove_all(target);
        fs::copy(dir + "/old", target, fs::copy_options::recursive);
    };

    // One whole apply in a child, as the killed ones run, sets the range of kill moments: from a third
    // of it (before that only the working copy is being made) to a third past its end.
    reset();
    auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) ::_exit(ApplyOnce(dir + "/u.pca", target) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || Classify(target, oldTree, newTree) != State::New) {
        std::printf("apply: the archive does not apply\n");
        return 1;
    }
    std::uniform_int_distribution<long> delay(whole.count() / 3, whole.count() * 4 / 3);

    int killed = 0, finished = 0, problems = 0;
    int after[4] = {}, recovered[4] = {}, applied[4] = {};
    int stagedAfterKills = 0, workAfterKills = 0, stagedLeft = 0, workLeft = 0, failedApply = 0;
    for (int i = 0; i < kills; ++i) {
        reset();
        bool wasRunning =
            RunAndKill([&] { ApplyOnce(dir + "/u.pca", target); }, std::chrono::microseconds(delay(random)));
        (wasRunning ? killed : finished)++;
        State s = Classify(target, oldTree, newTree);
        ++after[int(s)];
        stagedAfterKills += CountEntries(target, {".novaloft-"});
        workAfterKills += CountEntries(temp, {"novaloft-"});
        // What the next run finds: first the journal alone, as a launcher's start would run it.
        if (!DiffArchive::RecoverInterruptedApply(SorvanCommon::Utf8ToUtf16(target))) ++problems;
        ++recovered[int(Classify(target, oldTree, newTree))];
        // Then the apply itself, which must end with the new version.
        if (ApplyOnce(dir + "/u.pca", target) != 0) ++failedApply;
        ++applied[int(Classify(target, oldTree, newTree))];
        stagedLeft += CountEntries(target, {".novaloft-"});
        workLeft += CountEntries(temp, {"novaloft-"});
    }
    std::printf("apply: one whole apply %ld ms; %d kills (%d during the apply, %d after it ended); right "
                "after the kill old %d new %d "
                "mixed %d torn %d; after running the journal old %d new %d mixed %d torn %d; after the next "
                "apply new %d, failed %d; staged files and journals after kills %d, after the next run %d; "
                "working folders after kills %d, after the next run %d\n",
                long(whole.count() / 1000), kills, killed, finished, after[0], after[1], after[2], after[3],
                recovered[0], recovered[1], recovered[2], recovered[3], applied[1], failedApply,
                stagedAfterKills, stagedLeft, workAfterKills, workLeft);
    bool ok = problems == 0 && after[3] == 0 && recovered[2] == 0 && recovered[3] == 0 &&
              applied[1] == kills && failedApply == 0 && stagedLeft == 0 && workLeft == 0;
    return ok ? 0 : 1;
}

std::string NewScratchFolder() {
    std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                       "/sorvan-killtest-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s settings|appfile|fonthost|demo|apply|all [KILLS] [FOLDER] [SEED]\n",
                     argv[0]);
        return 2;
    }
    const std::string which = argv[1];
    const int kills = argc > 2 ? std::atoi(argv[2]) : 25;
    const bool ownFolder = argc <= 3;
    std::string root = ownFolder ? NewScratchFolder() : argv[3];
    const unsigned seed = argc > 4 ? unsigned(std::strtoul(argv[4], nullptr, 10)) : unsigned(::getpid());
    if (root.empty() || kills <= 0) return 2;
    fs::create_directories(root);
    std::mt19937 random(seed);
    std::printf("killtest: seed %u, folder %s\n", seed, root.c_str());

    int status = 0;
    SettingsScenario settings;
    AppFileScenario appfile;
    FontHostScenario fonthost;
    DemoScenario demo;
    for (FileScenario* s : std::initializer_list<FileScenario*>{&settings, &appfile, &fonthost, &demo}) {
        if (which != "all" && which != s->Name()) continue;
        Figures f = RunFileScenario(*s, root, kills, random);
        std::printf("%s: %d kills, torn %d, temporaries after kills %d, after the next write %d, failed next "
                    "writes %d; %d killed at the rename, old file changed %d, temporaries then %d",
                    s->Name(), f.kills, f.torn, f.leftAfterKills, f.leftAfterNextRun, f.failedNextRun,
                    f.renameKills, f.tornAtRename, f.leftAtRename);
        if (f.startSweeps) std::printf(", after the next start %d", f.leftAfterNextStart);
        std::printf("\n");
        if (f.torn || f.leftAfterNextRun || f.failedNextRun || f.renameKills != kills || f.tornAtRename ||
            f.leftAtRename < f.renameKills || f.leftAfterNextStart)
            status = 1;
    }
    if (which == "all" || which == "apply") status |= RunApplyScenario(root, kills, random);
    std::fflush(stdout);
    if (ownFolder && status == 0) fs::remove_all(root);
    return status;
}
