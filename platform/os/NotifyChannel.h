#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Platform {

// A message from another process of the same user: a local socket in the
// runtime folder with mode 0600; every connection's peer user id is checked,
// so only our own user's processes are heard. A message is either a notify
// (two numbers) or a block of data with a number saying what it is, as a
// copy-data message carries.
struct NotifyMessage {
    bool copyData = false;
    uint64_t wParam = 0; // notify
    int64_t lParam = 0;
    uint64_t dwData = 0; // copy data
    std::vector<uint8_t> data;
};

// The longest block a copy-data message may carry; a longer one is refused.
constexpr size_t kMaxNotifyData = 64 * 1024;

class NotifyListener {
public:
    NotifyListener() = default;
    ~NotifyListener();
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;

    // Starts listening under `name` in the runtime folder, replacing a stale socket.
    bool Listen(const std::string& name);
    void Close();
    bool IsListening() const { return mFd >= 0; }

    // Takes every waiting message without blocking. Connections from another
    // user or with a malformed message are dropped.
    std::vector<NotifyMessage> Poll();

    // Peers refused since Listen (wrong user or bad message).
    int RefusedCount() const { return mRefused; }

    const std::string& Path() const { return mPath; }

private:
    int mFd = -1;
    int mRefused = 0;
    std::string mPath;
};

// Sends one message to the listener `name`; false when nobody listens.
bool SendNotify(const std::string& name, uint64_t wParam, int64_t lParam);
// Sends a block of data (at most kMaxNotifyData bytes); false when nobody listens or it is too long.
bool SendNotifyData(const std::string& name, uint64_t dwData, const void* data, size_t size);

// The socket path for `name`; empty when the runtime folder is unusable.
std::string NotifySocketPath(const std::string& name);

} // namespace Sorvan::Platform
