// The report process's windows as a script of button names (tests, or a program that installed no
// windows), or the windows a program installed (platform/crash/windows).
#include "platform/crash/CrashReport.h"

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace Sorvan::Platform {

namespace {

// Presses the buttons SORVAN_CRASH_UI names, in order, and notes what each window offered in the file
// SORVAN_CRASH_UI_LOG names. When the script runs out every window takes its safe answer.
class ScriptedCrashUi : public CrashUi {
public:
    ScriptedCrashUi(const std::string& script, const char* logPath) : mLogPath(logPath ? logPath : "") {
        size_t start = 0;
        while (start <= script.size()) {
            size_t comma = script.find(',', start);
            if (comma == std::string::npos) comma = script.size();
            if (comma > start) mSteps.push_back(script.substr(start, comma - start));
            start = comma + 1;
        }
    }

    std::string ShowCrashWindow(const std::string& windowText, const std::string& crashText,
                                const std::vector<CrashWindowButton>& buttons) override {
        std::string offered;
        for (const CrashWindowButton& b : buttons)
            offered += (offered.empty() ? "" : "|") + b.label + (b.enabled ? "" : " (disabled)");
        Log("crash window: " + offered + "; " + std::to_string(crashText.size()) + " bytes of text; " +
            windowText.substr(0, windowText.find('\r')));
        // A disabled or missing button does nothing; the window waits for the next press.
        while (!mSteps.empty()) {
            std::string step = Take();
            for (const CrashWindowButton& b : buttons)
                if (b.label == step && b.enabled) return Pressed(step);
        }
        return Pressed("Close Now");
    }

    std::string ShowDescriptionWindow(const std::string& prompt, std::string& userText) override {
        Log("description window: " + prompt);
        std::string step = mSteps.empty() ? "Abort" : Take();
        if (step.rfind("Continue", 0) == 0) {
            userText = step.size() > 9 && step[8] == '=' ? step.substr(9) : std::string();
            return Pressed("Continue");
        }
        return Pressed("Abort");
    }

    void RunProgressWindow(Progress& progress) override {
        Log("progress window");
        bool abort = !mSteps.empty() && mSteps.front() == "Abort";
        if (abort) progress.Abort(), Pressed(Take());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (progress.Tick()) {
            if (std::chrono::steady_clock::now() > deadline) progress.Abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Log("progress window closed");
    }

    bool ShowRetryBox(const std::string& text) override {
        Log("retry box: " + text);
        std::string step = mSteps.empty() ? "Cancel" : Take();
        return Pressed(step == "Retry" ? "Retry" : "Cancel") == "Retry";
    }

    void SetClipboardText(const std::string& text) override {
        Log("clipboard: " + std::to_string(text.size()) + " bytes");
    }

private:
    std::string Take() {
        std::string s = mSteps.front();
        mSteps.pop_front();
        return s;
    }
    std::string Pressed(const std::string& button) {
        Log("pressed: " + button);
        return button;
    }
    void Log(const std::string& line) {
        if (mLogPath.empty()) return;
        if (FILE* f = std::fopen(mLogPath.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }

    std::deque<std::string> mSteps;
    std::string mLogPath;
};

} // namespace

namespace {
CrashUiFactory gWindows = nullptr;
} // namespace

void SetCrashUiFactory(CrashUiFactory windows) {
    gWindows = windows;
}

std::unique_ptr<CrashUi> MakeCrashUi() {
    if (const char* script = std::getenv("SORVAN_CRASH_UI"))
        return std::make_unique<ScriptedCrashUi>(script, std::getenv("SORVAN_CRASH_UI_LOG"));
    if (gWindows) return gWindows();
    // No windows to show: every window takes its safe answer, as a script that has run out does.
    return std::make_unique<ScriptedCrashUi>("", nullptr);
}

} // namespace Sorvan::Platform
