#pragma once
// The browser's protocol as bytes and values: NUL-ended JSON texts, decoded
// into commands' answers and events, and the page script's binding payloads.
// Nothing here throws.

#include "platform/text/Base64.h"
#include "webkin/WebEngine.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Webkin {

using Json = nlohmann::json;

// Cuts the byte stream into messages at each NUL. A message that grows past
// the limit breaks the stream for good (Broken()).
class MessageSplitter {
public:
    explicit MessageSplitter(size_t maxMessage = size_t(256) << 20) : mMax(maxMessage) {}
    void Feed(const char* bytes, size_t size, std::vector<std::string>& messages);
    bool Broken() const { return mBroken; }

private:
    std::string mPartial;
    size_t mMax;
    bool mBroken = false;
};

// One decoded message: an answer (id >= 0, result or error) or an event
// (method, params). sessionId is empty for the browser's own target.
struct ProtocolMessage {
    int64_t id = -1;
    std::string method;
    std::string sessionId;
    Json params;
    Json result;
    bool failed = false;
    std::string error;
    bool IsEvent() const { return id < 0; }
};

// False (and nothing usable) when the text is not a protocol message.
bool DecodeMessage(const std::string& text, ProtocolMessage& message);
std::string EncodeCommand(int64_t id, const std::string& method, const Json& params,
                          const std::string& sessionId);

// Field readers that give the fallback for a missing field or another type.
std::string JsonString(const Json& object, const char* key, const std::string& fallback = std::string());
int64_t JsonInt(const Json& object, const char* key, int64_t fallback = 0);
double JsonNumber(const Json& object, const char* key, double fallback = 0);
bool JsonBool(const Json& object, const char* key, bool fallback = false);
const Json& JsonField(const Json& object, const char* key); // null when absent

// What the page script reports through its binding.
struct BindingMessage {
    enum class Kind { Call, Title, Cursor };
    Kind kind = Kind::Call;
    std::string name; // page call
    std::vector<Engine::JSValue> args;
    std::string text; // title, or the CSS cursor
    bool editable = false;
};

constexpr size_t kMaxBindingPayload = size_t(1) << 20;
constexpr size_t kMaxPageCallArgs = 64;

// False with the reason for a payload that is too large, damaged, or holds
// too many arguments.
bool DecodeBindingPayload(const std::string& payload, BindingMessage& message, std::string& why);

// The system cursor id for what the page's script saw under the pointer.
int CursorIdFor(const std::string& cssCursor, bool editable);

// "scheme://host[:port]" of an http(s) URL, the URL itself (without its
// fragment) for a file URL, empty for anything else.
std::string OriginOfUrl(const std::string& url);

using Sorvan::Platform::Base64Decode;
using Sorvan::Platform::Base64Encode;

} // namespace Webkin
