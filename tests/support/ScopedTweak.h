#pragma once
// Overrides one tweakable integer for the life of the object. The call site is named by the end of its
// source file's path ("game/online/FacebookWidgetViews.cpp") and its index, not by its line, so the test
// does not move with the code. The site must have been fetched once, which registers its marker
// ("SORVAN_SORVANMODVAL" + path + index + "," + line): the lines of the file are looked up for it.
#include "framework/core/ModVal.h"

#include <string>
#include <vector>

namespace Sorvan::Testing {

class ScopedTweakInt {
public:
    static constexpr int kLongestSource = 5000; // lines

    ScopedTweakInt(const std::string& pathEnd, int index, int value) {
        for (const auto& [path, registered] : GetModValSourcePaths()) {
            (void)registered;
            if (path.size() < pathEnd.size() ||
                path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) != 0)
                continue;
            const std::string start = kModValPrefix + path + std::to_string(index) + ",";
            for (int line = 1; line <= kLongestSource; ++line) {
                std::string marker = start + std::to_string(line);
                if (IsModValRegistered(marker.c_str())) mMarkers.push_back(std::move(marker));
            }
        }
        for (const std::string& marker : mMarkers)
            SetModValInt(marker.c_str(), value);
    }
    ~ScopedTweakInt() {
        for (const std::string& marker : mMarkers)
            ClearModValOverride(marker.c_str());
    }
    ScopedTweakInt(const ScopedTweakInt&) = delete;
    ScopedTweakInt& operator=(const ScopedTweakInt&) = delete;

    // The call sites overridden (one, unless the file fetches that index in two places).
    size_t Sites() const { return mMarkers.size(); }

private:
    std::vector<std::string> mMarkers;
};

} // namespace Sorvan::Testing
