// The command line: splitting the switch text and the base's switches.
#include "framework/app/CommandLine.h"

#include "framework/core/PathUtils.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/core/StringUtil.h"
#include "platform/crash/CrashHandler.h"
#include "platform/os/FileSystem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

namespace Sorvan {

namespace {

std::mutex gCommandLineLock;
std::optional<std::string> gCommandLine;

std::string ReadProcCommandLine() {
    std::string raw;
    Platform::ReadWholeFile("/proc/self/cmdline", raw);
    std::string text;
    size_t start = 0;
    bool first = true;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        std::string arg = raw.substr(start, end - start);
        if (!first) text += ' ';
        if (first || arg.find(' ') != std::string::npos)
            text += '"' + arg + '"';
        else
            text += arg;
        first = false;
        start = end + 1;
    }
    return text;
}

// A demo file name counts as relative unless it is rooted ('/'), or has a drive
// letter or a '\' after two characters as data written for Windows would.
bool IsRelativeDemoName(const std::string& name) {
    if (!name.empty() && name[0] == '/') return false;
    return name.size() < 2 || (name[1] != ':' && (name.size() < 3 || name[2] != '\\'));
}

} // namespace

std::string GetProcessCommandLine() {
    std::lock_guard<std::mutex> lock(gCommandLineLock);
    if (!gCommandLine) gCommandLine = ReadProcCommandLine();
    return *gCommandLine;
}

void SetProcessCommandLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(gCommandLineLock);
    gCommandLine = text;
}

int GetDemoFileNumber(const std::string& prefix, int keepCount, bool deleteOldest) {
    std::string dir = GetFileDir(prefix, true);
    std::string base = GetFileName(prefix);
    std::set<int> numbers;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir.empty() ? std::string(".") : GetDiskPath(dir), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() < base.size() + 1 || name.compare(0, base.size(), base) != 0) continue;
        // prefix + "%d.dmo": a number (optionally signed) right after the prefix.
        const char* p = name.c_str() + base.size();
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p || *p == ' ' || *p == '\t') continue;
        std::string rest = end;
        if (rest.size() < 4 || LowerCase(rest.substr(rest.size() - 4)) != ".dmo") continue;
        numbers.insert(static_cast<int>(n));
    }
    if (numbers.empty()) return 0;
    if (deleteOldest && static_cast<int>(numbers.size()) > keepCount - 1) {
        std::string oldest = prefix + std::to_string(*numbers.begin()) + ".dmo";
        std::remove(GetDiskPath(oldest).c_str());
    }
    return *numbers.rbegin();
}

namespace {

// The switch text of a command line: all after the program's name, which may be quoted.
std::string SwitchText(const std::string& line) {
    size_t nameStart = 0;
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) return std::string();
        nameStart = close;
    }
    size_t space = line.find(' ', nameStart);
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

// Splits switch text into its switches, each with its value ("-name=value").
template <typename Each> void ForEachSwitch(const std::string& text, Each each) {
    std::string name, value;
    bool quoted = false, valueMode = false;
    auto endSwitch = [&]() {
        if (!name.empty()) each(name, value);
        name.clear();
        value.clear();
        valueMode = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool ends = false;
        if (c == '"') {
            quoted = !quoted;
            if (!quoted) ends = true;
        } else if (c == ' ' && !quoted) {
            ends = true;
        } else if (c == '=') {
            valueMode = true;
        } else if (valueMode) {
            value += c;
        } else {
            name += c;
        }
        if (ends || i + 1 == text.size()) endSwitch();
    }
}

} // namespace

void SorvanAppBase::ParseCommandLine() {
    mCmdLineParsed = true;
    const std::string text = SwitchText(GetProcessCommandLine());
    if (!text.empty()) ParseCommandLineText(text);
}

void SorvanAppBase::ParseCommandLineText(const std::string& text) {
    ForEachSwitch(text,
                  [this](const std::string& name, const std::string& value) { HandleSwitch(name, value); });
}

bool CommandLineHasSwitch(const std::string& name) {
    bool found = false;
    ForEachSwitch(SwitchText(GetProcessCommandLine()),
                  [&](const std::string& each, const std::string&) { found = found || each == name; });
    return found;
}

void SorvanAppBase::HandleSwitch(const std::string& name, const std::string& value) {
    std::string appData = mAppDataFolder.empty() ? GetAppDataFolder() : mAppDataFolder;
    if (Platform::CrashHandler::HandleSwitch(name)) {
        // "-minidump" and "-ultradump": accepted by the crash handler.
    } else if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-recnum") {
        int keep = std::atoi(value.c_str());
        if (keep <= 0) keep = 5;
        // The numbers are counted, and the oldest deleted, where the recording goes: a relative prefix
        // lies in the data folder.
        const std::string prefix = IsRelativeDemoName(mDemoPrefix) ? appData + mDemoPrefix : mDemoPrefix;
        int number = GetDemoFileNumber(prefix, keep, false) + 1;
        mDemoFileName = prefix + std::to_string(number) + ".dmo";
        mNumberedDemoPrefix = prefix;
        mNumberedDemosKept = keep;
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        int back = std::max(std::atoi(value.c_str()) - 1, 0);
        // Played from where "-recnum" records.
        const std::string prefix = IsRelativeDemoName(mDemoPrefix) ? appData + mDemoPrefix : mDemoPrefix;
        int number = GetDemoFileNumber(prefix, back, false) - back;
        mDemoFileName = prefix + std::to_string(number) + ".dmo";
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-demofile") {
        mDemoFileName = value;
        if (IsRelativeDemoName(mDemoFileName)) mDemoFileName = appData + mDemoFileName;
    } else if (name == "-crash") {
        // An unhandled fault, for the crash handler to catch.
        std::raise(SIGSEGV);
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    } else if (name == "-changedir") {
        mChangeDir = value;
    } else if (name == "-nod3d9") {
        mNoD3D9 = true;
    } else {
        ShowFatalErrorW(GetString("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") +
                        StringToWString(name));
        // A failure status, not the 0 the original gives: whoever started the program with a switch it
        // does not know must not be told it ran.
        ExitProgram(1);
    }
}

} // namespace Sorvan
