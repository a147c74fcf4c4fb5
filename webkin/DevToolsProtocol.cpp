#include "webkin/DevToolsProtocol.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace Webkin {

void MessageSplitter::Feed(const char* bytes, size_t size, std::vector<std::string>& messages) {
    while (size > 0 && !mBroken) {
        const char* end = static_cast<const char*>(std::memchr(bytes, '\0', size));
        size_t take = end ? size_t(end - bytes) : size;
        if (mPartial.size() + take > mMax) {
            mBroken = true;
            mPartial.clear();
            return;
        }
        mPartial.append(bytes, take);
        if (!end) return;
        messages.push_back(std::move(mPartial));
        mPartial.clear();
        bytes += take + 1;
        size -= take + 1;
    }
}

const Json& JsonField(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

std::string JsonString(const Json& object, const char* key, const std::string& fallback) {
    const Json& value = JsonField(object, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

int64_t JsonInt(const Json& object, const char* key, int64_t fallback) {
    const Json& value = JsonField(object, key);
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
    }
    return fallback;
}

double JsonNumber(const Json& object, const char* key, double fallback) {
    const Json& value = JsonField(object, key);
    return value.is_number() ? value.get<double>() : fallback;
}

bool JsonBool(const Json& object, const char* key, bool fallback) {
    const Json& value = JsonField(object, key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

bool DecodeMessage(const std::string& text, ProtocolMessage& message) {
    message = ProtocolMessage();
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_object()) return false;
    message.sessionId = JsonString(parsed, "sessionId");
    const Json& id = JsonField(parsed, "id");
    if (id.is_number_integer()) {
        message.id = id.get<int64_t>();
        if (message.id < 0) return false;
        const Json& error = JsonField(parsed, "error");
        if (!error.is_null()) {
            message.failed = true;
            message.error = JsonString(error, "message", "error");
        } else {
            message.result = JsonField(parsed, "result");
        }
        return true;
    }
    message.method = JsonString(parsed, "method");
    if (message.method.empty()) return false;
    message.params = JsonField(parsed, "params");
    if (!message.params.is_object()) message.params = Json::object();
    return true;
}

std::string EncodeCommand(int64_t id, const std::string& method, const Json& params,
                          const std::string& sessionId) {
    Json command = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
    if (!sessionId.empty()) command["sessionId"] = sessionId;
    return command.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Page-call values arrive tagged by the page script: ["b", bool], ["n",
// number or "NaN"/"Infinity"/"-Infinity"], ["s", text], ["o"] for anything else.
Engine::JSValue DecodeArgument(const Json& tagged) {
    if (!tagged.is_array() || tagged.empty() || !tagged[0].is_string()) return Engine::JSValue();
    const std::string tag = tagged[0].get<std::string>();
    const Json& value = tagged.size() > 1 ? tagged[1] : Json();
    if (tag == "b" && value.is_boolean()) return Engine::JSValue(value.get<bool>());
    if (tag == "s" && value.is_string()) return Engine::JSValue(value.get<std::string>());
    if (tag == "n") {
        double number;
        if (value.is_number_integer()) {
            int64_t i = value.get<int64_t>();
            if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
                return Engine::JSValue(int(i));
            number = double(i);
        } else if (value.is_number()) {
            number = value.get<double>();
        } else if (value == "NaN") {
            number = std::numeric_limits<double>::quiet_NaN();
        } else if (value == "Infinity") {
            number = std::numeric_limits<double>::infinity();
        } else if (value == "-Infinity") {
            number = -std::numeric_limits<double>::infinity();
        } else {
            return Engine::JSValue();
        }
        if (std::isfinite(number) && number == std::trunc(number) && number >= -2147483648.0 &&
            number <= 2147483647.0)
            return Engine::JSValue(int(number));
        return Engine::JSValue(number);
    }
    return Engine::JSValue();
}

} // namespace

bool DecodeBindingPayload(const std::string& payload, BindingMessage& message, std::string& why) {
    message = BindingMessage();
    if (payload.size() > kMaxBindingPayload) {
        why = "payload of " + std::to_string(payload.size()) + " bytes is over the limit";
        return false;
    }
    Json parsed = Json::parse(payload, nullptr, false);
    if (!parsed.is_object()) {
        why = "payload is not an object";
        return false;
    }
    const std::string kind = JsonString(parsed, "k");
    if (kind == "title") {
        const Json& title = JsonField(parsed, "title");
        if (!title.is_string()) {
            why = "title without text";
            return false;
        }
        message.kind = BindingMessage::Kind::Title;
        message.text = title.get<std::string>();
        return true;
    }
    if (kind == "cursor") {
        message.kind = BindingMessage::Kind::Cursor;
        message.text = JsonString(parsed, "cursor");
        message.editable = JsonBool(parsed, "editable");
        return true;
    }
    if (kind != "call") {
        why = "unknown payload kind";
        return false;
    }
    message.name = JsonString(parsed, "name");
    const Json& args = JsonField(parsed, "args");
    if (message.name.empty() || !(args.is_array() || args.is_null())) {
        why = "page call without a name or arguments";
        return false;
    }
    if (args.is_array() && args.size() > kMaxPageCallArgs) {
        why = "page call " + message.name + " with " + std::to_string(args.size()) + " arguments";
        return false;
    }
    if (args.is_array())
        for (const Json& arg : args)
            message.args.push_back(DecodeArgument(arg));
    return true;
}

int CursorIdFor(const std::string& cssCursor, bool editable) {
    constexpr int arrow = 32512, ibeam = 32513, hand = 32649;
    if (cssCursor == "pointer") return hand;
    if (cssCursor == "text" || cssCursor == "vertical-text") return ibeam;
    if (cssCursor == "auto" && editable) return ibeam;
    return arrow;
}

std::string OriginOfUrl(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos) return std::string();
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "file") return url.substr(0, url.find('#'));
    if (scheme != "http" && scheme != "https") return std::string();
    if (url.compare(colon, 3, "://") != 0) return std::string();
    size_t hostStart = colon + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    for (char& c : authority)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The default port is not written, as the browser writes origins.
    const std::string defaultPort = scheme == "http" ? ":80" : ":443";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    if (authority.empty()) return std::string();
    return scheme + "://" + authority;
}

} // namespace Webkin
