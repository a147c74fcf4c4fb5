#include "tests/webkin/ScriptedBrowser.h"
#include "platform/os/ChildProcess.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace WebkinTest {

ScriptedBrowser::ScriptedBrowser() {
    int commands[2], replies[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands);
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies);
    mOurCommand = commands[0];
    mTheirCommand = commands[1];
    mOurReply = replies[0];
    mTheirReply = replies[1];
    answers["Browser.getVersion"] = {{"product", "Scripted/1"}};
    answers["Target.createTarget"] = {{"targetId", "T1"}};
    answers["Target.attachToTarget"] = {{"sessionId", "S1"}};
    answers["Page.addScriptToEvaluateOnNewDocument"] = {{"identifier", "1"}};
}

ScriptedBrowser::~ScriptedBrowser() {
    Die();
    if (mThread.joinable()) mThread.join();
    for (int fd : {mOurCommand, mOurReply, mTheirCommand, mTheirReply})
        if (fd >= 0) ::close(fd);
}

int ScriptedBrowser::TakeCommandFd() {
    int fd = mOurCommand;
    mOurCommand = -1;
    if (!mThread.joinable()) mThread = std::thread([this] { Serve(); });
    return fd;
}

int ScriptedBrowser::TakeReplyFd() {
    int fd = mOurReply;
    mOurReply = -1;
    return fd;
}

std::vector<Webkin::ProtocolMessage> ScriptedBrowser::Commands() {
    std::lock_guard<std::mutex> hold(mLock);
    return mCommands;
}

std::vector<std::string> ScriptedBrowser::Methods() {
    std::vector<std::string> methods;
    for (const auto& command : Commands())
        methods.push_back(command.method);
    return methods;
}

void ScriptedBrowser::SendRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(mLock);
    if (!mDead) Sorvan::Platform::WriteFully(mTheirReply, bytes.data(), bytes.size());
}

void ScriptedBrowser::SendEvent(const std::string& method, const Webkin::Json& params,
                                const std::string& sessionId) {
    Webkin::Json event = {{"method", method}, {"params", params}};
    if (!sessionId.empty()) event["sessionId"] = sessionId;
    SendRaw(event.dump() + std::string(1, '\0'));
}

void ScriptedBrowser::SendAnswer(int64_t id, const Webkin::Json& result) {
    SendRaw(Webkin::Json({{"id", id}, {"result", result}}).dump() + std::string(1, '\0'));
}

void ScriptedBrowser::Die() {
    // Shut down, not closed: a closed number could be reused by the next
    // browser's sockets while this one's thread still reads it.
    mDead = true;
    std::lock_guard<std::mutex> hold(mLock);
    for (int fd : {mTheirCommand, mTheirReply})
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void ScriptedBrowser::Serve() {
    Webkin::MessageSplitter splitter;
    char buffer[4096];
    while (!mDead) {
        pollfd watch{mTheirCommand, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0) continue;
        ssize_t got = ::read(mTheirCommand, buffer, sizeof buffer);
        if (got <= 0) return;
        std::vector<std::string> texts;
        splitter.Feed(buffer, size_t(got), texts);
        for (const std::string& text : texts) {
            Webkin::ProtocolMessage command;
            if (!Webkin::DecodeMessage(text, command)) continue;
            // Commands carry an id and a method; DecodeMessage files them as answers.
            Webkin::Json parsed = Webkin::Json::parse(text);
            command.method = parsed.value("method", "");
            command.params = parsed.value("params", Webkin::Json::object());
            {
                std::lock_guard<std::mutex> hold(mLock);
                mCommands.push_back(command);
            }
            if (silent.count(command.method)) continue;
            auto answer = answers.find(command.method);
            SendAnswer(command.id, answer != answers.end() ? answer->second : Webkin::Json::object());
        }
    }
}

std::unique_ptr<Webkin::BrowserProcess> ScriptedLauncher::Launch(const Webkin::LaunchOptions&) {
    if (refuse) return nullptr;
    auto browser = std::make_shared<ScriptedBrowser>();
    if (prepare) prepare(*browser);
    started.push_back(browser);
    struct Process : Webkin::BrowserProcess {
        std::shared_ptr<ScriptedBrowser> browser;
        int TakeCommandFd() override { return browser->TakeCommandFd(); }
        int TakeReplyFd() override { return browser->TakeReplyFd(); }
        void Kill() override { browser->Die(); }
        int Pid() const override { return -1; }
        std::string ProfileFolder() const override { return std::string(); }
    };
    auto process = std::make_unique<Process>();
    process->browser = browser;
    return process;
}

} // namespace WebkinTest
