#pragma once
#include <vector>

namespace Sorvan::Test {

// Gives every sound id the board names a distinct number for its lifetime, so that tests can tell
// the sounds apart (unbound sound ids are all 0), and gives them back their values afterwards.
class DistinctSoundIds {
public:
    DistinctSoundIds();
    ~DistinctSoundIds();
    DistinctSoundIds(const DistinctSoundIds&) = delete;
    DistinctSoundIds& operator=(const DistinctSoundIds&) = delete;

private:
    std::vector<int> mSaved;
};

} // namespace Sorvan::Test
