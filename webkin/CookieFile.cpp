#include "webkin/CookieFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Webkin {

namespace {

bool ValidSameSite(const std::string& value) {
    return value.empty() || value == "Strict" || value == "Lax" || value == "None";
}

bool CookieFromJson(const Json& record, Cookie& cookie) {
    if (!record.is_object()) return false;
    const Json &name = JsonField(record, "name"), &value = JsonField(record, "value"),
               &domain = JsonField(record, "domain"), &path = JsonField(record, "path"),
               &expires = JsonField(record, "expires");
    if (!name.is_string() || !value.is_string() || !domain.is_string() || !path.is_string() ||
        !expires.is_number())
        return false;
    cookie.name = name.get<std::string>();
    cookie.value = value.get<std::string>();
    cookie.domain = domain.get<std::string>();
    cookie.path = path.get<std::string>();
    cookie.expires = expires.get<double>();
    cookie.secure = JsonBool(record, "secure");
    cookie.httpOnly = JsonBool(record, "httpOnly");
    cookie.sameSite = JsonString(record, "sameSite");
    return !cookie.name.empty() && !cookie.domain.empty() && std::isfinite(cookie.expires) &&
           ValidSameSite(cookie.sameSite);
}

} // namespace

bool ParseCookieFile(const std::string& text, std::vector<Cookie>& cookies) {
    cookies.clear();
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_array()) return false;
    std::vector<Cookie> read;
    for (const Json& record : parsed) {
        Cookie cookie;
        if (!CookieFromJson(record, cookie)) return false;
        read.push_back(std::move(cookie));
    }
    cookies = std::move(read);
    return true;
}

std::string FormatCookieFile(const std::vector<Cookie>& cookies) {
    Json list = Json::array();
    for (const Cookie& c : cookies) {
        list.push_back({{"name", c.name},
                        {"value", c.value},
                        {"domain", c.domain},
                        {"path", c.path},
                        {"expires", c.expires},
                        {"secure", c.secure},
                        {"httpOnly", c.httpOnly},
                        {"sameSite", c.sameSite}});
    }
    return list.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

bool ReadCookieFile(const std::string& path, std::vector<Cookie>& cookies, std::string& why) {
    cookies.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cookie file " + path + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (size_t(64) << 20))
        text.append(buffer, size_t(got));
    ::close(fd);
    if (got < 0 || !ParseCookieFile(text, cookies)) {
        why = "cookie file " + path + " is damaged; starting without cookies";
        return false;
    }
    return true;
}

bool WriteCookieFile(const std::string& path, const std::vector<Cookie>& cookies, std::string& why) {
    if (path.empty()) {
        why = "no cookie file";
        return false;
    }
    const std::string text = FormatCookieFile(cookies);
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "cannot write next to " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == text.size() && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = "cannot write " + path + " (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<Cookie> PersistentCookiesOf(const Json& browserCookies) {
    std::vector<Cookie> kept;
    const Json& list = browserCookies.is_array() ? browserCookies : JsonField(browserCookies, "cookies");
    if (!list.is_array()) return kept;
    for (const Json& record : list) {
        if (JsonBool(record, "session", true)) continue;
        Cookie cookie;
        if (CookieFromJson(record, cookie)) kept.push_back(std::move(cookie));
    }
    return kept;
}

Json CookieParams(const std::vector<Cookie>& cookies) {
    Json list = Json::array();
    for (const Cookie& c : cookies) {
        Json param = {{"name", c.name},     {"value", c.value},       {"path", c.path},
                      {"secure", c.secure}, {"httpOnly", c.httpOnly}, {"expires", c.expires}};
        if (!c.sameSite.empty()) param["sameSite"] = c.sameSite;
        if (c.domain[0] == '.') {
            param["domain"] = c.domain;
        } else {
            // A host-only cookie is set through a URL of its host, so it stays host-only.
            param["url"] = std::string(c.secure ? "https://" : "http://") + c.domain + c.path;
        }
        list.push_back(std::move(param));
    }
    return list;
}

} // namespace Webkin
