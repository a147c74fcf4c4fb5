#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// The local high-score table: ten entries, best first, each with the time it was made.
class HighScores {
public:
    struct Entry {
        std::wstring name;
        int score = 0;
        int64_t timeStamp = 0;
    };

    virtual ~HighScores() = default;

    // Enters the score when it earns a place: the place (1 = first), or 0 when it does not.
    virtual int Submit(const std::wstring& name, int score, int64_t timeStamp);
    // The entry of a place returned by Submit.
    const Entry* GetEntry(int place) const;

    static constexpr size_t kSize = 10;
    std::vector<Entry> mEntries;
};

} // namespace Sorvan
