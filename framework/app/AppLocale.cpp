#include "framework/app/AppLocale.h"

#include <cctype>
#include <mutex>

namespace Sorvan {

namespace {

struct LanguageGrouping {
    const char* windowsLanguage; // text before '_' in a Windows-style name
    const char* isoLanguage;     // text before '_' in a POSIX-style name
    wchar_t separator;
};

constexpr wchar_t kNoBreakSpace = 0x00A0;

constexpr LanguageGrouping kLanguages[] = {
    {"english", "en", L','},        {"german", "de", L'.'},          {"french", "fr", kNoBreakSpace},
    {"spanish", "es", L'.'},        {"italian", "it", L'.'},         {"dutch", "nl", L'.'},
    {"portuguese", "pt", L'.'},     {"danish", "da", L'.'},          {"swedish", "sv", kNoBreakSpace},
    {"norwegian", "nb", kNoBreakSpace}, {"finnish", "fi", kNoBreakSpace}, {"polish", "pl", kNoBreakSpace},
    {"russian", "ru", kNoBreakSpace}, {"czech", "cs", kNoBreakSpace}, {"turkish", "tr", L'.'},
    {"greek", "el", L'.'},          {"japanese", "ja", L','},        {"chinese", "zh", L','},
    {"korean", "ko", L','},
};

const wchar_t kDefaultName[] = L"English_United States";

struct State {
    std::mutex lock;
    AppLocaleGrouping grouping{kDefaultName, L',', 3};
};

State& TheState() {
    static State state;
    return state;
}

std::string LowerNarrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        char b = static_cast<char>(c & 0xFF);
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    }
    return out;
}

bool Lookup(const std::wstring& name, AppLocaleGrouping& out) {
    std::string lower = LowerNarrow(name);
    if (lower == "c" || lower == "posix") {
        out = {name, 0, 0};
        return true;
    }
    std::string language = lower.substr(0, lower.find_first_of("_-.@"));
    for (const LanguageGrouping& g : kLanguages) {
        if (language == g.windowsLanguage || language == g.isoLanguage) {
            out = {name, g.separator, 3};
            return true;
        }
    }
    return false;
}

} // namespace

void SetAppLocale(const std::wstring& name) {
    AppLocaleGrouping grouping;
    if (!Lookup(name, grouping))
        grouping = {kDefaultName, L',', 3};
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.grouping = grouping;
}

AppLocaleGrouping GetAppLocaleGrouping() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.grouping;
}

} // namespace Sorvan
