#include "framework/core/Profiler.h"

#include "framework/core/PathUtils.h"
#include "platform/os/ProcessLauncher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace Sorvan {

// --- Ticks ---

namespace {

std::atomic<TickSource*> gTickSource{nullptr};

int64_t SystemTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

TickSource* SetTickSource(TickSource* source) {
    return gTickSource.exchange(source);
}

int64_t ReadTicks() {
    TickSource* s = gTickSource.load(std::memory_order_acquire);
    return s ? s->Now() : SystemTicks();
}

int64_t GetCpuTicksPerSecond() {
    return 1000000000;
}

int64_t GetPerformanceFrequency() {
    return 1000000000;
}

// --- The profiler's state ---

namespace ProfilerDetail {
std::atomic<bool> gActive{false};
}

namespace {

struct ProfileEvent {
    const char* name; // null for a frame marker
    int64_t stamp;
    bool begin;
};

struct ProfileSectionStats {
    int64_t start = 0;
    int64_t totalTicks = 0;
    double totalTime = 0;
    double longest = 0; // ticks while running, ms after the stop
    int nesting = 0;
    int calls = 0;
};

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

double TicksToMs(int64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(GetCpuTicksPerSecond());
}

// Per-frame section trees for the outside viewer; names are told apart by their pointers.
class ProfileDump {
public:
    ProfileDump() : mStart(ReadTicks()) { Record(ProfileEvent{nullptr, mStart, false}); }

    void MarkFrame() { mFoldPending = true; }

    void Record(const ProfileEvent& e) {
        mEvents.push_back(ProfileEvent{e.name, e.stamp - mStart, e.begin});
        if (!e.name) return;
        if (e.begin) {
            ++mDepth;
        } else if (mDepth > 0 && --mDepth == 0 && mFoldPending) {
            mFoldPending = false;
            Fold();
            mEvents.push_back(ProfileEvent{nullptr, ReadTicks() - mStart, false});
        }
    }

    void Fold() {
        for (const ProfileEvent& e : mEvents) {
            double time = TicksToMs(e.stamp);
            if (!e.name)
                StartFrame(time);
            else if (e.begin)
                BeginSection(e.name, time);
            else
                EndSection(e.name, time);
        }
        mEvents.clear();
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> names;
        for (const NameRecord& n : mNames) {
            size_t length = std::strlen(n.name);
            if (length < 128) {
                names.push_back(static_cast<uint8_t>(length));
            } else {
                names.push_back(static_cast<uint8_t>((length & 0xFF) | 0x80));
                names.push_back(static_cast<uint8_t>(length >> 7));
            }
            names.insert(names.end(), n.name, n.name + length);
            Put(names, n.totalTime);
            Put(names, n.longest);
            Put(names, n.calls);
        }
        std::vector<uint8_t> out;
        out.reserve(32 + names.size() + 20 * mFrames.size() + 12 * mNodes.size());
        for (char c : {'Q', 'L', 'V', 'D'})
            out.push_back(static_cast<uint8_t>(c));
        uint32_t framesOffset = 32 + static_cast<uint32_t>(names.size());
        Put(out, uint32_t{1});
        Put(out, static_cast<uint32_t>(mNames.size()));
        Put(out, uint32_t{32});
        Put(out, static_cast<uint32_t>(mFrames.size()));
        Put(out, framesOffset);
        Put(out, static_cast<uint32_t>(mNodes.size()));
        Put(out, framesOffset + 20 * static_cast<uint32_t>(mFrames.size()));
        out.insert(out.end(), names.begin(), names.end());
        for (const FrameRecord& f : mFrames) {
            Put(out, f.start);
            Put(out, f.topLevelTime);
            Put(out, f.firstNode);
            Put(out, f.nodeCount);
            Put(out, uint16_t{0});
        }
        for (const NodeRecord& n : mNodes) {
            Put(out, n.total);
            Put(out, n.nameIndex);
            Put(out, n.parent);
            Put(out, n.count);
        }
        return out;
    }

private:
    struct NameRecord {
        const char* name;
        double totalTime = 0;
        float longest = 0;
        int32_t calls = 0;
    };
    struct FrameRecord {
        double start = 0;
        float topLevelTime = 0;
        int32_t firstNode = 0;
        uint16_t nodeCount = 0;
    };
    struct NodeRecord {
        float total = 0;
        int16_t nameIndex = 0;
        int16_t parent = -1;
        int32_t count = 0;
    };
    struct Open {
        int node;
        double start;
    };

    template <typename T> static void Put(std::vector<uint8_t>& out, T value) {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T)); // the file is little-endian, as this machine is
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }

    int NameIndex(const char* name) {
        auto found = mNameIndex.find(name);
        if (found != mNameIndex.end()) return found->second;
        mNames.push_back(NameRecord{name});
        int index = static_cast<int>(mNames.size()) - 1;
        mNameIndex[name] = index;
        return index;
    }

    void StartFrame(double time) {
        mFrames.push_back(FrameRecord{time / 1000.0});
        mNodeIndex.clear();
    }

    void BeginSection(const char* name, double time) {
        if (mFrames.empty()) StartFrame(0);
        int nameIndex = NameIndex(name);
        int parentNode = mStack.back().node;
        FrameRecord& frame = mFrames.back();
        auto key = std::make_pair(parentNode, nameIndex);
        auto found = mNodeIndex.find(key);
        int node;
        if (found != mNodeIndex.end()) {
            node = found->second;
        } else {
            NodeRecord n;
            n.nameIndex = static_cast<int16_t>(nameIndex);
            n.parent = static_cast<int16_t>(parentNode == -1 ? -1 : parentNode - frame.firstNode);
            mNodes.push_back(n);
            node = static_cast<int>(mNodes.size()) - 1;
            mNodeIndex[key] = node;
            if (frame.nodeCount == 0) frame.firstNode = node;
            ++frame.nodeCount;
        }
        ++mNames[nameIndex].calls;
        ++mNodes[node].count;
        mStack.push_back(Open{node, time});
    }

    void EndSection(const char* name, double time) {
        if (mStack.size() <= 1) return;
        Open top = mStack.back();
        float elapsed = static_cast<float>(time - top.start);
        mNodes[top.node].total += elapsed;
        auto found = mNameIndex.find(name);
        NameRecord& n = mNames[found != mNameIndex.end() ? found->second : mNodes[top.node].nameIndex];
        n.totalTime += elapsed;
        n.longest = std::max(n.longest, elapsed);
        mStack.pop_back();
        if (mStack.size() == 1 && !mFrames.empty()) mFrames.back().topLevelTime += elapsed;
    }

    int64_t mStart;
    std::vector<ProfileEvent> mEvents;
    std::vector<NameRecord> mNames;
    std::map<const char*, int> mNameIndex;
    std::vector<FrameRecord> mFrames;
    std::vector<NodeRecord> mNodes;
    std::map<std::pair<int, int>, int> mNodeIndex;
    std::vector<Open> mStack{Open{-1, 0}};
    int mDepth = 0;
    bool mFoldPending = false;
};

struct ProfilerState {
    int depth = 0;
    int64_t start = 0;
    int64_t overhead = 0;
    double totalTime = 0;
    std::vector<ProfileEvent> events;
    size_t eventCount = 0;
    std::vector<const char*> open; // names of the open sections, innermost last
    std::map<std::string, ProfileSectionStats, CaseInsensitiveLess> stats;
    std::unique_ptr<ProfileDump> dump;
    std::vector<uint8_t> lastDump;
    std::string lastDumpPath;
};

ProfilerState& State() {
    static ProfilerState s;
    return s;
}

// The thread that started the run; marks from any other are ignored.
thread_local char tThreadMarker;
std::atomic<const char*> gOwner{nullptr};

bool OnOwnerThread() {
    return gOwner.load(std::memory_order_relaxed) == &tThreadMarker;
}

void AddEvent(const char* name, bool begin) {
    ProfilerState& s = State();
    ProfileEvent e{name, ReadTicks(), begin};
    if (s.eventCount < s.events.size())
        s.events[s.eventCount] = e;
    else
        s.events.push_back(e);
    ++s.eventCount;
    if (s.dump) s.dump->Record(e);
}

void Fold() {
    ProfilerState& s = State();
    int64_t foldStart = ReadTicks();
    for (size_t i = 0; i < s.eventCount; ++i) {
        const ProfileEvent& e = s.events[i];
        if (e.begin) {
            ProfileSectionStats& st = s.stats[e.name];
            ++st.calls;
            if (st.nesting++ == 0) st.start = e.stamp;
        } else {
            auto found = s.stats.find(e.name);
            if (found == s.stats.end()) continue;
            ProfileSectionStats& st = found->second;
            if (st.nesting > 0 && --st.nesting == 0) {
                int64_t elapsed = e.stamp - st.start;
                st.totalTicks += elapsed;
                st.longest = std::max(st.longest, static_cast<double>(elapsed));
            }
        }
    }
    s.eventCount = 0;
    s.overhead += ReadTicks() - foldStart;
}

// The dump file: a fresh private file in the application-data folder, handed to the viewer. It is made
// with mkstemp and written through that descriptor rather than named first and then written through the
// buffer writer: a name only free when asked for may be taken before the write, which would then replace
// another program's file.
void WriteDump(ProfilerState& s) {
    s.lastDumpPath.clear();
    std::string folder = RemoveTrailingSlash(GetAppDataFolder());
    if (folder.empty()) return;
    std::string pattern = GetDiskPath(folder) + "/qlvtempXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    size_t done = 0;
    while (done < s.lastDump.size()) {
        ssize_t n = write(fd, s.lastDump.data() + done, s.lastDump.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == s.lastDump.size();
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(name.data());
        return;
    }
    s.lastDumpPath = name.data();
    Platform::SpawnDetached({"Pulsegrip", s.lastDumpPath, "-t"});
}

std::string FormatReport(const ProfilerState& s) {
    char line[512];
    std::snprintf(line, sizeof line, "Total Time: %.2f\n", s.totalTime);
    std::string out = line;
    auto digits = [](double v) { return v < static_cast<double>(0.01f) ? 6 : 3; };
    for (const auto& [name, st] : s.stats) {
        double average = st.calls > 0 ? st.totalTime / st.calls : 0;
        double share = s.totalTime > 0 ? st.totalTime / s.totalTime * 100 : 0;
        std::snprintf(line, sizeof line, "%.*s (%d calls, %.2f%% time): %.*f (%.*f avg, %.*f longest)\n", 300,
                      name.c_str(), st.calls, share, digits(st.totalTime), st.totalTime, digits(average),
                      average, digits(st.longest), st.longest);
        out += line;
    }
    return out;
}

std::string gReport;

} // namespace

namespace ProfilerDetail {

void Begin(const char* sectionName) {
    if (!sectionName || !OnOwnerThread()) return;
    ProfilerState& s = State();
    ++s.depth;
    s.open.push_back(sectionName);
    AddEvent(sectionName, true);
}

void End(const char* sectionName) {
    if (!sectionName || !OnOwnerThread()) return;
    ProfilerState& s = State();
    if (s.depth == 0) return; // an end without a begin
    s.open.pop_back();
    AddEvent(sectionName, false);
    if (--s.depth == 0) Fold();
}

void EndInnermost() {
    if (!OnOwnerThread() || State().open.empty()) return;
    End(State().open.back());
}

} // namespace ProfilerDetail

void ProfilerStart(bool withDump) {
    ProfilerState& s = State();
    s.stats.clear();
    s.eventCount = 0;
    s.depth = 0;
    s.open.clear();
    s.overhead = 0;
    s.start = ReadTicks();
    gOwner = &tThreadMarker;
    s.dump = withDump ? std::make_unique<ProfileDump>() : nullptr;
    // A run without a dump must not report the file of an earlier run.
    s.lastDump.clear();
    s.lastDumpPath.clear();
    ProfilerDetail::gActive = true;
}

void ProfilerStop() {
    ProfilerState& s = State();
    if (!ProfilerDetail::gActive) return;
    Fold();
    ProfilerDetail::gActive = false;
    gOwner = nullptr;
    double rate = static_cast<double>(GetCpuTicksPerSecond());
    s.totalTime = static_cast<double>(ReadTicks() - s.start - s.overhead) * 1000.0 / rate;
    for (auto& [name, st] : s.stats) {
        st.totalTime = static_cast<double>(st.totalTicks) * 1000.0 / rate;
        st.longest = st.longest * 1000.0 / rate;
    }
    gReport = FormatReport(s);
    if (s.dump) {
        s.dump->Fold();
        s.lastDump = s.dump->Bytes();
        s.dump.reset();
        WriteDump(s);
    }
}

std::string ProfilerGetReport() {
    return gReport;
}

bool ProfilerIsActive() {
    return ProfilerDetail::gActive;
}

bool ProfilerHasDump() {
    return State().dump != nullptr;
}

void ProfilerMarkFrame() {
    ProfilerState& s = State();
    if (ProfilerDetail::gActive && s.dump && OnOwnerThread()) s.dump->MarkFrame();
}

std::vector<uint8_t> ProfilerLastDump() {
    return State().lastDump;
}

std::string ProfilerLastDumpPath() {
    return State().lastDumpPath;
}

// --- Interval timer ---

void HighResTimer::Start() {
    mRunning = true;
    mStart = ReadTicks();
}

void HighResTimer::Stop() {
    int64_t ticks = (ReadTicks() - mStart) * 1000;
    mElapsed = static_cast<double>(ticks) / static_cast<double>(GetPerformanceFrequency());
}

double HighResTimer::GetDuration() {
    if (mRunning) Stop();
    return mElapsed;
}

HighResTimer& FrameRateTimer() {
    static HighResTimer timer;
    return timer;
}

void StopFrameRateTimer() {
    HighResTimer& t = FrameRateTimer();
    if (!t.mRunning) return;
    t.Stop();
    t.mRunning = false;
}

} // namespace Sorvan
