#pragma once
// The build-information stamp: 87 characters and a NUL in the program's read-only data, which a release
// step may overwrite in place. Characters 1-8 are the build number in decimal digits, characters 9 up to a
// NUL the build date, and characters 81-87 the data-file signature's salt in decimal digits.
#include <cstddef>

namespace Sorvan {

inline constexpr size_t kBuildStampSize = 88;   // with its NUL
inline constexpr size_t kBuildStampSaltAt = 80; // character 81, counted from 0
inline constexpr size_t kBuildStampSaltDigits = 7;

struct BuildStampText {
    char text[kBuildStampSize];
};

// The stamp of `head` (the number and date, or a filler; cut at 80 characters, NULs after it) with the
// first 7 characters of `salt` at characters 81-87.
constexpr BuildStampText MakeBuildStamp(const char* head, const char* salt) {
    BuildStampText stamp{};
    for (size_t i = 0; i < kBuildStampSaltAt && head[i]; ++i)
        stamp.text[i] = head[i];
    for (size_t i = 0; i < kBuildStampSaltDigits && salt[i]; ++i)
        stamp.text[kBuildStampSaltAt + i] = salt[i];
    return stamp;
}

} // namespace Sorvan
