#pragma once
// The marker of a tweakable constant that the code under test has fetched, found by its source file and
// index, so that a test can override it without knowing the line it stands on.
#include "framework/core/ModVal.h"

#include <string>

namespace Sorvan::Test {

// The marker of tweak `index` of the source file whose path ends in `sourceEnding` (e.g.
// "game/app/BoostWidget.cpp"), fetched at least once so far; empty when none was.
inline std::string FindTweakMarker(const std::string& sourceEnding, int index) {
    constexpr int kLongestSource = 20000;
    for (const auto& [path, registered] : GetModValSourcePaths()) {
        (void)registered;
        if (path.size() < sourceEnding.size() ||
            path.compare(path.size() - sourceEnding.size(), sourceEnding.size(), sourceEnding) != 0)
            continue;
        const std::string stem = kModValPrefix + path + std::to_string(index) + ",";
        for (int line = 1; line <= kLongestSource; ++line) {
            const std::string marker = stem + std::to_string(line);
            if (IsModValRegistered(marker.c_str())) return marker;
        }
    }
    return "";
}

} // namespace Sorvan::Test
