#include "game/app/HighScores.h"

namespace Sorvan {

int HighScores::Submit(const std::wstring& name, int score, int64_t timeStamp) {
    size_t place = 0;
    while (place < mEntries.size() && mEntries[place].score >= score)
        ++place;
    if (place >= kSize) return 0;
    mEntries.insert(mEntries.begin() + static_cast<long>(place), Entry{name, score, timeStamp});
    if (mEntries.size() > kSize) mEntries.resize(kSize);
    return static_cast<int>(place) + 1;
}

const HighScores::Entry* HighScores::GetEntry(int place) const {
    return place >= 1 && static_cast<size_t>(place) <= mEntries.size()
               ? &mEntries[static_cast<size_t>(place) - 1]
               : nullptr;
}

} // namespace Sorvan
