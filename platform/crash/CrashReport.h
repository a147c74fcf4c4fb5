#pragma once
// The crash windows and the report submission of the report process: the crash window shows the text;
// with a report address and the player's "Send Report" and "Continue", the text, the player's
// description and the recorded demo go to the report server as one multipart form post.

#include "platform/crash/CrashDump.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Platform {

// What a report holds.
struct CrashReportData {
    std::string errorTitle, errorText, userText;
    std::string productName, productVersion;
    std::map<std::string, std::string> fields; // the application's own, in name order
    bool hasDemo = false;
    std::string demoBytes;
};

// The multipart body and its boundary. The boundary starts as the fixed one and grows by random hex
// digits until no part of the report contains it.
struct ReportBody {
    std::string boundary;
    std::string body;
};
ReportBody BuildReportBody(const CrashReportData& report);
// Grows the boundary until it occurs in none of the texts (tests give their own digits).
std::string ChooseBoundary(const std::vector<const std::string*>& parts, const std::string& randomHexDigits);

// Where reports may go: https anywhere, plain http only to this machine (a report holds the player's text
// and demo, which never cross a network in the clear). False for anything else. The address gives the
// server (scheme, host, port); a report is always posted to kReportPath on it, whatever path it names.
inline constexpr char kReportPath[] = "/rozovi_error.php";
struct ReportAddress {
    std::string scheme, host, path;
    int port = 0;
};
bool ParseReportURL(const std::string& url, ReportAddress& out);

// The report transfer's results, as the progress window reads them.
enum ReportResult {
    kReportSent = 0,
    kReportIdle = 1,
    kReportBusy = 2,
    kReportNotFound = 3,
    kReportBadStatus = 4,
    kReportAborted = 5,
    kReportSocketError = 6,
    kReportHostNotFound = 7,
    kReportConnectFailed = 8,
    kReportSendFailed = 9,
};

// Sends one report at a time on a thread of its own.
class ReportSender {
public:
    virtual ~ReportSender() = default;
    virtual void Send(const ReportAddress& address, const ReportBody& body) = 0;
    virtual int GetResultCode() = 0;
    virtual void Abort() = 0;
    virtual void Reset() = 0;
};

class HttpReportSender : public ReportSender {
public:
    ~HttpReportSender() override;
    void Send(const ReportAddress& address, const ReportBody& body) override;
    int GetResultCode() override { return mResult.load(); }
    void Abort() override { mStop = true; }
    void Reset() override;

private:
    std::thread mThread;
    std::atomic<int> mResult{kReportIdle};
    std::atomic<bool> mStop{false};
};

// The windows, as the report process shows them (SDL) or a test scripts them.
struct CrashWindowButton {
    std::string label;
    bool enabled = true;
};
class CrashUi {
public:
    virtual ~CrashUi() = default;
    // The crash window: its first text, the crash text and the buttons; answers the button pressed.
    virtual std::string ShowCrashWindow(const std::string& windowText, const std::string& crashText,
                                        const std::vector<CrashWindowButton>& buttons) = 0;
    // The description window: "Continue" with the player's text, or "Abort".
    virtual std::string ShowDescriptionWindow(const std::string& prompt, std::string& userText) = 0;
    // The progress window: calls tick every 20 ms and dots every second until tick answers false;
    // abort is called when the player presses "Abort" or closes the window.
    class Progress {
    public:
        virtual ~Progress() = default;
        virtual bool Tick() = 0;
        virtual std::string Dots() = 0;
        virtual void Abort() = 0;
    };
    virtual void RunProgressWindow(Progress& progress) = 0;
    // "Connection Failed": true for Retry, false for Cancel.
    virtual bool ShowRetryBox(const std::string& text) = 0;
    virtual void SetClipboardText(const std::string& text) { (void)text; }
};

// The windows of the environment: scripted when SORVAN_CRASH_UI names the buttons to press
// (comma-separated, "Continue=text" gives the description), else the windows the program installed
// (platform/crash/windows), else none: every window then takes its safe answer.
std::unique_ptr<CrashUi> MakeCrashUi();
using CrashUiFactory = std::unique_ptr<CrashUi> (*)();
void SetCrashUiFactory(CrashUiFactory windows);

// One report run: the crash window, then on "Send Report" the description window, then the progress
// window until the report is sent, aborted or given up. Answers whether a report was sent.
class CrashReportFlow {
public:
    CrashReportFlow(CrashUi& ui, ReportSender& sender) : mUi(ui), mSender(sender) {}
    bool Run(const CrashDump& dump, const std::string& crashText, const std::string& demoBytes);

    // The progress window's once-a-second text.
    static std::string ProgressText(int dotCount);
    // What the progress window does at a 20 ms tick for a result code; false ends the window.
    bool ProgressTick(int& retries);

private:
    CrashUi& mUi;
    ReportSender& mSender;
    ReportAddress mAddress;
    ReportBody mBody;
    std::string mFailedText;
    bool mSent = false;
};

} // namespace Sorvan::Platform
