// Advertisement lists: the input as a local "adlist.txt" line by line and as a downloaded list. Every
// entry taken names only files that stay inside the ads folder, and writes back as a line that reads
// back to the same entry.
#include "framework/app/InternetManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Same(const Sorvan::AdEntry& a, const Sorvan::AdEntry& b) {
    return a.mKind == b.mKind && a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mFiles == b.mFiles &&
           a.mShow == b.mShow && a.mHeld == b.mHeld && a.mMoreName == b.mMoreName && a.mMoreKey == b.mMoreKey;
}

void Check(const Sorvan::InternetManager& m) {
    for (const Sorvan::AdEntry& e : m.mEntries) {
        for (const std::string& f : e.mFiles)
            if (!Sorvan::InternetManager::IsSafeAdFileName(f)) std::abort();
        Sorvan::InternetManager again(nullptr, "ads/");
        again.ParseAdLine(Sorvan::InternetManager::FormatAdLine(e), false);
        if (again.mEntries.size() != 1 || !Same(again.mEntries.front(), e)) std::abort();
    }
    for (const std::string& f : m.mDownloadQueue)
        if (!Sorvan::InternetManager::IsSafeAdFileName(f)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Sorvan::InternetManager local(nullptr, "ads/");
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        local.ParseAdLine(line, false);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    Check(local);
    Sorvan::InternetManager downloaded(nullptr, "ads/");
    downloaded.TakeAdList(text);
    Check(downloaded);
    return 0;
}
