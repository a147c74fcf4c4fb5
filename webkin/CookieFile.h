#pragma once
// The player's cookie file: the persistent cookies as a JSON array of
// records (name, value, domain, path, expires, secure, httpOnly, sameSite),
// written with mode 0600 through a temporary file renamed over the old one.

#include "webkin/DevToolsProtocol.h"

#include <string>
#include <vector>

namespace Webkin {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain; // a leading dot for a domain cookie, the bare host for a host-only one
    std::string path = "/";
    double expires = 0; // seconds since 1970
    bool secure = false;
    bool httpOnly = false;
    std::string sameSite; // "Strict", "Lax", "None" or empty

    bool operator==(const Cookie&) const = default;
};

// False for text that is not a well-formed cookie file.
bool ParseCookieFile(const std::string& text, std::vector<Cookie>& cookies);
std::string FormatCookieFile(const std::vector<Cookie>& cookies);

// False with the reason when the file is missing or damaged; no cookies then.
bool ReadCookieFile(const std::string& path, std::vector<Cookie>& cookies, std::string& why);
bool WriteCookieFile(const std::string& path, const std::vector<Cookie>& cookies, std::string& why);

// The persistent cookies among the browser's (Storage.getCookies' answer).
std::vector<Cookie> PersistentCookiesOf(const Json& browserCookies);
// The records for Storage.setCookies.
Json CookieParams(const std::vector<Cookie>& cookies);

} // namespace Webkin
