// Bytes from the browser's pipe: NUL-ended messages, decoded into answers
// and events; page-script payloads into page-call records.
#include "webkin/CWebViewListenerProxy.h"
#include "webkin/DevToolsProtocol.h"

#include <cstddef>
#include <cstdint>

namespace {

void Payload(const std::string& payload) {
    Webkin::BindingMessage message;
    std::string why;
    if (!Webkin::DecodeBindingPayload(payload, message, why)) return;
    for (const Webkin::Engine::JSValue& value : message.args)
        (void)Webkin::ToJSArg(value);
    (void)Webkin::CursorIdFor(message.text, message.editable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses how the stream is cut into reads.
    size_t chunk = size_t(data[0] % 64) + 1;
    Webkin::MessageSplitter splitter(4096);
    std::vector<std::string> messages;
    for (size_t at = 1; at < size; at += chunk)
        splitter.Feed(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at), messages);
    for (const std::string& text : messages) {
        Webkin::ProtocolMessage message;
        if (!Webkin::DecodeMessage(text, message)) continue;
        (void)Webkin::OriginOfUrl(Webkin::JsonString(message.params, "url"));
        (void)Webkin::JsonInt(message.params, "executionContextId");
        if (message.method == "Runtime.bindingCalled") Payload(Webkin::JsonString(message.params, "payload"));
    }
    Payload(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
