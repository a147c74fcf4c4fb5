#include "platform/crash/CrashReport.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

namespace Sorvan::Platform {
namespace {

const std::string B = "---------------------------7d3e1f30eec";

std::string Part(const std::string& name, const std::string& value) {
    return "--" + B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

CrashReportData Sample() {
    CrashReportData r;
    r.errorTitle = "Exception at 0010:00000020";
    r.errorText = "Exception: Access Violation\r\n";
    r.productName = "Quorzarn";
    r.productVersion = "1.0.0";
    r.fields = {{"referid", "r1"}, {"buildnum", "7"}, {"builddate", "today"}};
    return r;
}

TEST(CrashReport, BodyWithoutDemo) {
    ReportBody body = BuildReportBody(Sample());
    EXPECT_EQ(body.boundary, B);
    // The application's fields in name order, then the fixed ones; an empty description still goes.
    EXPECT_EQ(body.body, Part("builddate", "today") + Part("buildnum", "7") + Part("referid", "r1") +
                             Part("prod", "Quorzarn") + Part("version", "1.0.0") + Part("usertext", "") +
                             Part("errortitle", "Exception at 0010:00000020") +
                             Part("errortext", "Exception: Access Violation\r\n") + "--" + B + "--\r\n");
}

TEST(CrashReport, BodyWithDemo) {
    CrashReportData r = Sample();
    r.fields.clear();
    r.userText = "it crashed";
    r.hasDemo = true;
    r.demoBytes = std::string("\x78\xEF\xBE\x42\0\r\n", 7);
    ReportBody body = BuildReportBody(r);
    EXPECT_EQ(body.body,
              Part("prod", "Quorzarn") + Part("version", "1.0.0") + Part("usertext", "it crashed") +
                  Part("errortitle", "Exception at 0010:00000020") +
                  Part("errortext", "Exception: Access Violation\r\n") + "--" + B +
                  "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarnwick.dmo\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n" +
                  std::string("\x78\xEF\xBE\x42\0\r\n", 7) + "\r\n--" + B + "--\r\n");
}

TEST(CrashReport, TheBoundaryGrowsUntilNoPartHoldsIt) {
    std::string a = "x" + B + "y", b = "--" + B + "3f";
    EXPECT_EQ(ChooseBoundary({&a, &b}, "3f9"), B + "3f9");
    std::string none = "plain";
    EXPECT_EQ(ChooseBoundary({&none}, "3f9"), B);
    // A demo that holds the boundary: the body's boundary is a longer one found nowhere in the parts.
    CrashReportData r = Sample();
    r.hasDemo = true;
    r.demoBytes = "\0\1" + B + "\2";
    ReportBody body = BuildReportBody(r);
    EXPECT_GT(body.boundary.size(), B.size());
    EXPECT_EQ(body.boundary.compare(0, B.size(), B), 0);
    EXPECT_EQ(r.demoBytes.find(body.boundary), std::string::npos);
    EXPECT_EQ(body.body.compare(0, 2 + body.boundary.size(), "--" + body.boundary), 0);
}

// The address names the server; the report goes to its report page whatever path the address gives.
TEST(CrashReport, ReportsGoOverHttpsOrToThisMachineAndToTheReportPage) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"https://reports.example.com/rozovi_error.php", true, "reports.example.com", 443},
        {"https://reports.example.com:8443", true, "reports.example.com", 8443},
        {"http://127.0.0.1:8080/r", true, "127.0.0.1", 8080},
        {"http://localhost/r/report.php", true, "localhost", 80},
        {"http://[::1]:81/", true, "[::1]", 81},
        {"http://reports.example.com/r", false, "", 0},
        {"ftp://127.0.0.1/r", false, "", 0},
        {"https://user:secret@example.com/r", false, "", 0},
        {"https://example.com:99999/r", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        ReportAddress a;
        EXPECT_EQ(ParseReportURL(c.url, a), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, "/rozovi_error.php") << c.url;
    }
}

// A sender whose results the test sets.
class FakeSender : public ReportSender {
public:
    void Send(const ReportAddress& address, const ReportBody& body) override {
        ++sends;
        lastAddress = address;
        lastBody = body;
        result = kReportBusy;
        if (!script.empty()) {
            result = script.front();
            script.pop_front();
        }
    }
    int GetResultCode() override { return result; }
    void Abort() override {
        ++aborts;
        result = kReportAborted;
    }
    void Reset() override {
        ++resets;
        result = kReportIdle;
    }
    std::deque<int> script; // the result of each send, in order
    int result = kReportIdle;
    int sends = 0, aborts = 0, resets = 0;
    ReportAddress lastAddress;
    ReportBody lastBody;
};

class FakeUi : public CrashUi {
public:
    std::string ShowCrashWindow(const std::string& windowText, const std::string& crashText,
                                const std::vector<CrashWindowButton>& b) override {
        shownText = windowText + "|" + crashText;
        buttons = b;
        for (const CrashWindowButton& button : b)
            if (button.label == crashAnswer && button.enabled) return crashAnswer;
        return "Close Now";
    }
    std::string ShowDescriptionWindow(const std::string& p, std::string& userText) override {
        prompt = p;
        userText = description;
        return descriptionAnswer;
    }
    void RunProgressWindow(Progress& progress) override {
        ++progressWindows;
        if (pressAbort) progress.Abort();
        while (progress.Tick())
            ++ticks;
    }
    bool ShowRetryBox(const std::string& text) override {
        retryTexts.push_back(text);
        bool retry = !retries.empty() && retries.front();
        if (!retries.empty()) retries.pop_front();
        return retry;
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }

    std::string crashAnswer = "Send Report", descriptionAnswer = "Continue", description = "my words";
    bool pressAbort = false;
    std::deque<bool> retries;
    std::vector<CrashWindowButton> buttons;
    std::string shownText, prompt, clipboard;
    std::vector<std::string> retryTexts;
    int progressWindows = 0, ticks = 0;
};

CrashDump DumpWith(const std::string& url, bool application) {
    CrashDump d;
    d.errorTitle = "Exception at 0001:00000002";
    d.info.hasApplication = application;
    d.info.productName = "Quorzarn";
    d.info.productVersion = "1.0.0";
    d.info.reportURL = url;
    d.info.fields = {{"buildnum", "0"}};
    return d;
}

TEST(CrashReportFlow, NoAddressMeansNoSendButtonAndNothingSent) {
    FakeUi ui;
    FakeSender sender;
    ui.crashAnswer = "Send Report";
    EXPECT_FALSE(CrashReportFlow(ui, sender).Run(DumpWith("", true), "TEXT", ""));
    ASSERT_EQ(ui.buttons.size(), 1u);
    EXPECT_EQ(ui.buttons[0].label, "Close Now");
    EXPECT_EQ(ui.shownText, "An unexpected error has occured!|TEXT");
    EXPECT_EQ(ui.clipboard, "TEXT");
    EXPECT_EQ(sender.sends, 0);
    EXPECT_TRUE(ui.prompt.empty());
    // Plain http to another machine counts as no address.
    EXPECT_FALSE(CrashReportFlow(ui, sender).Run(DumpWith("http://reports.example.com/r", true), "TEXT", ""));
    EXPECT_EQ(ui.buttons.size(), 1u);
    EXPECT_EQ(sender.sends, 0);
}

TEST(CrashReportFlow, WithoutAnApplicationSendReportIsDisabled) {
    FakeUi ui;
    FakeSender sender;
    EXPECT_FALSE(CrashReportFlow(ui, sender).Run(DumpWith("https://r.example.com/x", false), "TEXT", ""));
    ASSERT_EQ(ui.buttons.size(), 2u);
    EXPECT_EQ(ui.buttons[0].label, "Send Report");
    EXPECT_FALSE(ui.buttons[0].enabled);
    EXPECT_TRUE(ui.buttons[1].enabled);
    EXPECT_TRUE(ui.clipboard.empty());
    EXPECT_EQ(sender.sends, 0);
}

TEST(CrashReportFlow, SendReportAndContinueSendTheReport) {
    FakeUi ui;
    FakeSender sender;
    sender.script = {kReportSent};
    CrashDump dump = DumpWith("https://r.example.com/rozovi_error.php", true);
    dump.info.windowText = "Sorry!";
    EXPECT_TRUE(CrashReportFlow(ui, sender).Run(dump, "TEXT", "DEMO"));
    EXPECT_EQ(ui.shownText, "Sorry!|TEXT");
    // The window says what goes and where.
    EXPECT_NE(ui.prompt.find("Please help out"), std::string::npos) << ui.prompt;
    EXPECT_NE(ui.prompt.find("recording of this session"), std::string::npos) << ui.prompt;
    EXPECT_NE(ui.prompt.find("r.example.com"), std::string::npos) << ui.prompt;
    ASSERT_EQ(sender.sends, 1);
    EXPECT_EQ(sender.lastAddress.host, "r.example.com");
    EXPECT_EQ(sender.lastAddress.path, "/rozovi_error.php");
    const std::string& body = sender.lastBody.body;
    EXPECT_NE(body.find(Part("usertext", "my words")), std::string::npos);
    EXPECT_NE(body.find(Part("errortitle", "Exception at 0001:00000002")), std::string::npos);
    EXPECT_NE(
        body.find("filename=\"tarnwick.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\nDEMO\r\n"),
        std::string::npos);
    EXPECT_EQ(ui.progressWindows, 1);

    // "Abort" in the description window sends nothing.
    FakeUi abortUi;
    FakeSender idle;
    abortUi.descriptionAnswer = "Abort";
    EXPECT_FALSE(CrashReportFlow(abortUi, idle).Run(dump, "TEXT", ""));
    EXPECT_EQ(idle.sends, 0);
}

TEST(CrashReportFlow, ProgressStates) {
    struct Case {
        int code;
        bool retry;       // the answer of the retry box, when one is shown
        bool keepWaiting; // the tick's answer
        bool retryBox;
        bool sent;
    } cases[] = {
        {kReportSent, false, false, false, true},        {kReportAborted, false, false, false, false},
        {kReportIdle, false, true, false, false},        {kReportBusy, false, true, false, false},
        {kReportNotFound, true, true, true, false},      {kReportBadStatus, false, false, true, false},
        {kReportSocketError, true, true, true, false},   {kReportHostNotFound, false, false, true, false},
        {kReportConnectFailed, true, true, true, false}, {kReportSendFailed, false, false, true, false},
    };
    for (const Case& c : cases) {
        FakeUi ui;
        FakeSender sender;
        ui.retries = {c.retry};
        CrashReportFlow flow(ui, sender);
        sender.result = c.code;
        int retries = 0;
        EXPECT_EQ(flow.ProgressTick(retries), c.keepWaiting) << c.code;
        EXPECT_EQ(ui.retryTexts.size(), c.retryBox ? 1u : 0u) << c.code;
        EXPECT_EQ(sender.resets, c.retryBox ? 1 : 0) << c.code;
        EXPECT_EQ(sender.sends, c.retryBox && c.retry ? 1 : 0) << c.code;
    }
    EXPECT_EQ(CrashReportFlow::ProgressText(0), "Please Wait");
    EXPECT_EQ(CrashReportFlow::ProgressText(3), "Please Wait . . .");
    EXPECT_EQ(CrashReportFlow::ProgressText(13), "Please Wait . . .");

    // A whole run: a failure, "Retry", then sent; the failed-connection text is the application's.
    FakeUi ui;
    FakeSender sender;
    sender.script = {kReportConnectFailed, kReportSent};
    ui.retries = {true};
    CrashDump dump = DumpWith("https://r.example.com/x", true);
    dump.info.failedText = "No connection.";
    EXPECT_TRUE(CrashReportFlow(ui, sender).Run(dump, "TEXT", ""));
    EXPECT_EQ(sender.sends, 2);
    EXPECT_EQ(ui.retryTexts, std::vector<std::string>{"No connection."});
    // "Abort" in the progress window ends it once the transfer says aborted.
    FakeUi aborting;
    FakeSender slow;
    aborting.pressAbort = true;
    EXPECT_FALSE(CrashReportFlow(aborting, slow).Run(dump, "TEXT", ""));
    EXPECT_EQ(slow.aborts, 1);
    EXPECT_TRUE(aborting.retryTexts.empty());
}

TEST(CrashReport, APostReachesALoopbackServer) {
    SorvanTest::LoopbackHttpServer server;
    server.SetBody("/rozovi_error.php", "ok");
    ASSERT_TRUE(server.Start());
    ReportAddress address;
    ASSERT_TRUE(ParseReportURL(server.BaseUrl() + "/rozovi_error.php", address));
    CrashReportData r = Sample();
    r.hasDemo = true;
    r.demoBytes = std::string(5000, '\x7F'); // more than one packet
    ReportBody body = BuildReportBody(r);
    HttpReportSender sender;
    sender.Send(address, body);
    for (int i = 0; i < 500 && sender.GetResultCode() == kReportBusy; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sender.GetResultCode(), kReportSent);
    std::vector<SorvanTest::LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0].text;
    EXPECT_EQ(request.rfind("POST /rozovi_error.php HTTP/1.1\r\n", 0), 0u) << request.substr(0, 200);
    EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary=" + B + "\r\n"),
              std::string::npos);
    EXPECT_NE(request.find("\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.body.size()) + "\r\n"),
              std::string::npos);
    size_t head = request.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(request.substr(head + 4), body.body);

    // A missing page is a failure the progress window offers to retry.
    sender.Reset();
    ReportAddress missing = address;
    missing.path = "/elsewhere";
    sender.Send(missing, body);
    for (int i = 0; i < 500 && sender.GetResultCode() == kReportBusy; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sender.GetResultCode(), kReportNotFound);
}

} // namespace
} // namespace Sorvan::Platform
