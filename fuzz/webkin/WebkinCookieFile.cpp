// The player's cookie file, and the browser's cookie list it is made from.
#include "webkin/CookieFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Webkin::Cookie> cookies;
    if (Webkin::ParseCookieFile(text, cookies)) {
        std::vector<Webkin::Cookie> again;
        if (!Webkin::ParseCookieFile(Webkin::FormatCookieFile(cookies), again) ||
            again.size() != cookies.size())
            std::abort();
        (void)Webkin::CookieParams(cookies);
    }
    (void)Webkin::PersistentCookiesOf(Webkin::Json::parse(text, nullptr, false));
    return 0;
}
