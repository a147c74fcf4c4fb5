#include "platform/crash/CrashReport.h"

#include "platform/net/HttpFetch.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <random>

namespace Sorvan::Platform {

namespace {

const char kBoundary[] = "---------------------------7d3e1f30eec";
const char kDefaultWindowText[] = "An unexpected error has occured!";
const char kDefaultPrompt[] = "Please help out by providing as much information as you can about this crash.";
const char kDefaultFailed[] = "Failed to connect to server.";
constexpr size_t kMaxUserText = 8192;

std::string OrDefault(const std::string& text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

int ResultOf(const HttpFetchResult& r) {
    switch (r.status) {
    case HttpFetchStatus::Done:
        if (r.httpCode >= 200 && r.httpCode < 300) return kReportSent;
        return r.httpCode == 404 ? kReportNotFound : kReportBadStatus;
    case HttpFetchStatus::Aborted:
        return kReportAborted;
    case HttpFetchStatus::ConnectFailed:
        return kReportConnectFailed;
    case HttpFetchStatus::SendFailed:
        return kReportSendFailed;
    default:
        return kReportSocketError;
    }
}

// The progress window's view of one submission.
class SubmissionProgress : public CrashUi::Progress {
public:
    SubmissionProgress(CrashReportFlow& flow, ReportSender& sender) : mFlow(flow), mSender(sender) {}
    bool Tick() override { return mFlow.ProgressTick(mRetries); }
    std::string Dots() override { return CrashReportFlow::ProgressText(++mDots); }
    void Abort() override { mSender.Abort(); }

private:
    CrashReportFlow& mFlow;
    ReportSender& mSender;
    int mDots = 0;
    int mRetries = 0;
};

} // namespace

std::string ChooseBoundary(const std::vector<const std::string*>& parts, const std::string& randomHexDigits) {
    std::string boundary = kBoundary;
    size_t next = 0;
    std::random_device device;
    auto collides = [&] {
        for (const std::string* part : parts)
            if (part->find(boundary) != std::string::npos) return true;
        return false;
    };
    while (collides()) {
        if (next < randomHexDigits.size())
            boundary += randomHexDigits[next++];
        else
            boundary += "0123456789abcdef"[device() & 15];
    }
    return boundary;
}

ReportBody BuildReportBody(const CrashReportData& report) {
    std::vector<std::pair<std::string, std::string>> fields(report.fields.begin(), report.fields.end());
    fields.emplace_back("prod", report.productName);
    fields.emplace_back("version", report.productVersion);
    fields.emplace_back("usertext", report.userText);
    fields.emplace_back("errortitle", report.errorTitle);
    fields.emplace_back("errortext", report.errorText);
    std::vector<const std::string*> parts;
    for (const auto& [name, value] : fields) {
        parts.push_back(&name);
        parts.push_back(&value);
    }
    if (report.hasDemo) parts.push_back(&report.demoBytes);
    ReportBody out;
    out.boundary = ChooseBoundary(parts, std::string());
    std::string& b = out.body;
    for (const auto& [name, value] : fields)
        b += "--" + out.boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
             value + "\r\n";
    if (report.hasDemo) {
        b += "--" + out.boundary +
             "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarnwick.dmo\"\r\n"
             "Content-Type: application/octet-stream\r\n\r\n";
        b += report.demoBytes + "\r\n";
    }
    b += "--" + out.boundary + "--\r\n";
    return out;
}

bool ParseReportURL(const std::string& url, ReportAddress& out) {
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    out.scheme = url.substr(0, schemeEnd);
    for (char& c : out.scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    size_t hostStart = schemeEnd + 3;
    size_t pathStart = url.find('/', hostStart);
    std::string authority =
        url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    out.path = kReportPath; // whatever path the address names
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    size_t colon = authority.rfind(':');
    bool bracketed = authority.front() == '[';
    if (colon != std::string::npos && (!bracketed || authority.find(']') < colon)) {
        std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out.port = std::atoi(port.c_str());
        out.host = authority.substr(0, colon);
    } else {
        out.host = authority;
        out.port = 0;
    }
    if (out.port > 65535 || out.host.empty()) return false;
    if (out.scheme == "https") {
        if (out.port == 0) out.port = 443;
        return true;
    }
    if (out.scheme == "http" && IsLoopback(out.host)) {
        if (out.port == 0) out.port = 80;
        return true;
    }
    return false;
}

HttpReportSender::~HttpReportSender() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
}

void HttpReportSender::Send(const ReportAddress& address, const ReportBody& body) {
    if (mThread.joinable()) mThread.join();
    mStop = false;
    mResult = kReportBusy;
    mThread = std::thread([this, address, body] {
        HttpFetchRequest request;
        request.scheme = address.scheme;
        request.host = address.host;
        request.port = address.port;
        request.path = address.path;
        request.userAgent = "Mozilla/4.0 (compatible; tarnwick)";
        std::vector<std::string> headers = {"Content-Type: multipart/form-data; boundary=" + body.boundary,
                                            "Connection: close"};
        HttpFetchResult r = HttpPost(
            request, body.body, headers, [](const char*, size_t) {}, [this] { return mStop.load(); });
        mResult = ResultOf(r);
    });
}

void HttpReportSender::Reset() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    mStop = false;
    mResult = kReportIdle;
}

std::string CrashReportFlow::ProgressText(int dotCount) {
    std::string text = "Please Wait";
    for (int i = 0; i < dotCount % 10; ++i)
        text += " .";
    return text;
}

bool CrashReportFlow::ProgressTick(int& retries) {
    int code = mSender.GetResultCode();
    if (code == kReportIdle || code == kReportBusy) return true;
    if (code == kReportSent || code == kReportAborted) {
        mSent = code == kReportSent;
        return false;
    }
    mSender.Reset();
    if (!mUi.ShowRetryBox(mFailedText)) return false;
    ++retries;
    mSender.Send(mAddress, mBody);
    return true;
}

bool CrashReportFlow::Run(const CrashDump& dump, const std::string& crashText, const std::string& demoBytes) {
    const CrashReportInfo& info = dump.info;
    bool hasApplication = info.hasApplication;
    bool canSend = ParseReportURL(info.reportURL, mAddress);
    mFailedText = OrDefault(info.failedText, kDefaultFailed);
    std::vector<CrashWindowButton> buttons;
    if (canSend) buttons.push_back({"Send Report", hasApplication});
    buttons.push_back({"Close Now", true});
    if (hasApplication) mUi.SetClipboardText(crashText);
    std::string answer =
        mUi.ShowCrashWindow(OrDefault(info.windowText, kDefaultWindowText), crashText, buttons);
    if (answer != "Send Report" || !canSend || !hasApplication) return false;

    // Nothing leaves before the player has read what goes and pressed "Continue".
    bool hasDemo = !demoBytes.empty();
    std::string prompt =
        OrDefault(info.promptText, kDefaultPrompt) +
        "\r\n\r\nContinue sends your description, the crash text" +
        (hasDemo ? " and a recording of this session (your input, settings and the files the "
                   "program read)"
                 : "") +
        " to " + mAddress.host + (mAddress.scheme == "https" ? " over an encrypted connection." : ".");
    std::string userText;
    if (mUi.ShowDescriptionWindow(prompt, userText) != "Continue") return false;

    CrashReportData report;
    report.errorTitle = dump.errorTitle;
    report.errorText = crashText;
    report.userText = userText.substr(0, kMaxUserText);
    report.productName = info.productName;
    report.productVersion = info.productVersion;
    report.fields = info.fields;
    report.hasDemo = hasDemo;
    report.demoBytes = demoBytes;
    mBody = BuildReportBody(report);
    mSender.Send(mAddress, mBody);
    SubmissionProgress progress(*this, mSender);
    mUi.RunProgressWindow(progress);
    return mSent;
}

} // namespace Sorvan::Platform
