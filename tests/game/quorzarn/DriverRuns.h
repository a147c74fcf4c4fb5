#pragma once
// The end-to-end tests' side of the test driver: the shell lines that start it under a virtual X server
// with its own data and settings folders, and its screenshots (its place and log: tests/support/DriverLog.h).
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/DriverLog.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

// What every driver run of a script shares: real windows, the 3-D choice of the run's own settings, no sound,
// the debug output (it says why a demo played back leaves its recording), a private runtime folder.
inline std::string DriverEnvironment(const std::filesystem::path& dir) {
    return "unset SDL_VIDEODRIVER SORVAN_3D SORVAN_SOFTWARE_3D; export SDL_AUDIODRIVER=dummy "
           "SORVAN_DEBUG_OUTPUT=1 XDG_RUNTIME_DIR='" +
           (dir / "run").string() + "'; ";
}

// The screen the driver's runs are made on. The game's window is sized by the screen it opens on: with
// 1,024 rows, three quarters of them (768) hold the 600-row picture at its own size, so the screenshots are
// the picture's pixels and the places the driver logs are theirs. On a smaller screen the window opens
// shrunk to three quarters of the screen's rows, with the picture scaled into it.
inline const std::string kDriverScreen = "1280x1024x24";

// The shell lines of driver runs under a virtual X server of the driver's screen; as RunUnderXvfb.
inline int RunDriversUnderXvfb(const std::string& script, const std::filesystem::path& log, int seconds) {
    return RunUnderXvfb(script, log, seconds, kDriverScreen);
}

// One driver run within the time limit, with the data and settings folders of the store under dir; the
// log and screenshots go to shots, what it prints to dir/<name>.out and its exit code to dir/<name>.rc.
inline std::string DriverRun(const std::filesystem::path& dir, const std::filesystem::path& driver,
                             const std::filesystem::path& shots, const std::string& store,
                             const std::string& name, const std::string& args, int seconds) {
    return "XDG_DATA_HOME='" + (dir / store / "data").string() + "' XDG_CONFIG_HOME='" +
           (dir / store / "config").string() + "' timeout " + std::to_string(seconds) + " '" +
           driver.string() + "' --out '" + shots.string() + "' --name " + name + " " + args + " > '" +
           (dir / (name + ".out")).string() + "' 2>&1; echo $? > '" + (dir / (name + ".rc")).string() + "'; ";
}

// The driver's script run twice under a virtual X server: played and recorded as a demo into the store
// "recorded", then the demo watched into the fresh store "played"; `seconds` for each run, `total` for
// both. The two logs come back. A driver that did not exit 0, an "error" line or a log without one
// "exit 0" line is a test failure; false (and a failure) when the runs themselves did not end well.
inline bool RecordAndPlayBack(const std::filesystem::path& dir, const std::filesystem::path& driver,
                              const std::filesystem::path& shots, const std::string& script, int seconds,
                              int total, std::string& record, std::string& playback) {
    const std::filesystem::path demo = dir / (script + ".dmo");
    auto run = [&](const std::string& store, const std::string& name, const std::string& args) {
        return DriverRun(dir, driver, shots, store, name, "--script " + script + " " + args, seconds);
    };
    const std::string line =
        DriverEnvironment(dir) +
        run("recorded", "record", "--mode play -record -demofile='" + demo.string() + "'") +
        run("played", "playback", "--mode watch -play -demofile='" + demo.string() + "'");
    const int rc = RunDriversUnderXvfb(line, dir / "xvfb.log", total);
    record = ReadText(shots / "record.log");
    playback = ReadText(shots / "playback.log");
    if (rc != 0) {
        ADD_FAILURE() << "the runs ended with " << rc << "\n" << ReadText(dir / "xvfb.log") << record;
        return false;
    }
    for (const char* name : {"record", "playback"})
        EXPECT_EQ(ReadText(dir / (std::string(name) + ".rc")), "0\n")
            << name << " ends with 0\n"
            << ReadText(dir / (std::string(name) + ".out"));
    for (const std::string* log : {&record, &playback}) {
        EXPECT_TRUE(Lines(*log, "error").empty()) << *log;
        EXPECT_EQ(Lines(*log, "exit 0").size(), 1u) << *log;
    }
    return true;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

inline bool LoadPicture(const std::filesystem::path& path, Picture& picture) {
    std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(path.string(), false));
    if (!image) return false;
    picture.width = image->mWidth;
    picture.height = image->mHeight;
    picture.pixels.assign(image->mBits, image->mBits + static_cast<size_t>(image->mWidth) * image->mHeight);
    return true;
}

// The number of colours in the picture, counted up to a little over 5,000.
inline int Colours(const Picture& picture) {
    std::map<uint32_t, int> seen;
    for (uint32_t p : picture.pixels)
        if (++seen[p & 0xFFFFFF] == 1 && seen.size() > 5000) break;
    return static_cast<int>(seen.size());
}

// The one line of a log starting with the prefix; empty (and a test failure) unless there is exactly one.
inline std::string OnlyLine(const std::string& log, const std::string& prefix) {
    std::vector<std::string> lines = Lines(log, prefix);
    EXPECT_EQ(lines.size(), 1u) << "lines starting \"" << prefix << "\"\n" << log;
    return lines.size() == 1 ? lines[0] : std::string();
}

// The text after " key=" in a log line, up to the next space; empty when the key is missing.
inline std::string LineText(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

// A number after " key=", -1 when the key is missing.
inline long long LineField(const std::string& line, const std::string& key) {
    const std::string text = LineText(line, key);
    return text.empty() ? -1 : std::atoll(text.c_str());
}

// The numbers of a comma-separated list ("x,y,w,h").
inline std::vector<int> CommaNumbers(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::atoi(item.c_str()));
    return out;
}

// A rectangle of the driver's log, in the window's client pixels.
struct ClientBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
inline ClientBox ParseClientBox(const std::string& text) {
    const std::vector<int> v = CommaNumbers(text);
    return v.size() == 4 ? ClientBox{v[0], v[1], v[2], v[3]} : ClientBox{};
}

// The screens of a log in the order reached: the name, the update number, and where playback alone
// draws (the demo's clock box and the recorded mouse's cursor).
struct ScreenLine {
    std::string name;
    int update = 0;
    ClientBox clock;
    int mouseX = 0, mouseY = 0;
};
inline std::vector<ScreenLine> ScreenLines(const std::string& log) {
    std::vector<ScreenLine> out;
    for (const std::string& line : Lines(log, "screen ")) {
        std::istringstream in(line);
        ScreenLine screen;
        std::string word;
        in >> word >> screen.name >> screen.update;
        screen.clock = ParseClientBox(LineText(line, "clock"));
        const std::vector<int> mouse = CommaNumbers(LineText(line, "mouse"));
        if (mouse.size() == 2) screen.mouseX = mouse[0], screen.mouseY = mouse[1];
        out.push_back(screen);
    }
    return out;
}

// Pixels that differ between a recorded screen and its playback, leaving out what playback alone draws:
// the demo's clock box and a 64 x 64 square at the recorded cursor.
inline int PlaybackDifferences(const Picture& recorded, const Picture& replayed, const ScreenLine& screen) {
    if (recorded.pixels.size() != replayed.pixels.size()) return -1;
    int differing = 0;
    for (int y = 0; y < recorded.height; ++y)
        for (int x = 0; x < recorded.width; ++x) {
            const bool onCursor = x >= screen.mouseX - 32 && x < screen.mouseX + 32 &&
                                  y >= screen.mouseY - 32 && y < screen.mouseY + 32;
            differing += !screen.clock.Contains(x, y) && !onCursor && recorded.At(x, y) != replayed.At(x, y);
        }
    return differing;
}

// Every recorded screen of the log against its playback: both 800 x 600, the recorded one not blank, and
// the same outside what playback alone draws. The recorded pictures go into `pictures` by screen name.
inline void ExpectPlaybackShowsTheRecordedScreens(const std::filesystem::path& shots,
                                                  const std::string& record,
                                                  std::map<std::string, Picture>& pictures) {
    for (const ScreenLine& shot : ScreenLines(record)) {
        Picture mine, replayed;
        ASSERT_TRUE(LoadPicture(shots / ("record-" + shot.name + ".png"), mine)) << shot.name;
        ASSERT_TRUE(LoadPicture(shots / ("playback-" + shot.name + ".png"), replayed)) << shot.name;
        ASSERT_EQ(mine.width, 800);
        ASSERT_EQ(mine.height, 600);
        ASSERT_EQ(replayed.pixels.size(), mine.pixels.size());
        EXPECT_GT(Colours(mine), 50) << shot.name << " is not blank";
        EXPECT_EQ(PlaybackDifferences(mine, replayed, shot), 0)
            << shot.name << " at update " << shot.update << " differs in playback";
        pictures[shot.name] = mine;
    }
}

} // namespace Sorvan::Test
