#pragma once
// A browser stand-in on socket pairs: reads NUL-ended commands and answers
// them from a script, and sends whatever events or raw bytes a test wants.

#include "webkin/BrowserLauncher.h"
#include "webkin/DevToolsProtocol.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace WebkinTest {

class ScriptedBrowser {
public:
    ScriptedBrowser();
    ~ScriptedBrowser();

    // Our ends for the connection: it writes commands to CommandFd and reads ReplyFd.
    int TakeCommandFd();
    int TakeReplyFd();

    std::map<std::string, Webkin::Json> answers; // by method; others answer {}
    std::set<std::string> silent;                // methods never answered
    std::vector<Webkin::ProtocolMessage> Commands();
    std::vector<std::string> Methods();

    void SendRaw(const std::string& bytes);
    void SendEvent(const std::string& method, const Webkin::Json& params,
                   const std::string& sessionId = "S1");
    void SendAnswer(int64_t id, const Webkin::Json& result);
    // The browser's end goes away, as when the process dies.
    void Die();

private:
    void Serve();

    int mOurCommand = -1, mOurReply = -1; // handed to the connection
    int mTheirCommand = -1, mTheirReply = -1;
    std::thread mThread;
    std::mutex mLock;
    std::vector<Webkin::ProtocolMessage> mCommands;
    std::atomic<bool> mDead{false};
};

// Starts ScriptedBrowsers in place of the real one.
class ScriptedLauncher : public Webkin::BrowserLauncher {
public:
    std::vector<std::shared_ptr<ScriptedBrowser>> started;
    bool refuse = false;
    std::function<void(ScriptedBrowser&)> prepare; // runs on each new browser before it serves

    bool Find(std::string& binary, std::string& tried) override {
        binary = tried = "scripted";
        return true;
    }
    std::unique_ptr<Webkin::BrowserProcess> Launch(const Webkin::LaunchOptions& options) override;
};

} // namespace WebkinTest
