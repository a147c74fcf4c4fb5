#include "tests/support/OfflineAudio.h"

#include <algorithm>

namespace Sorvan::Test {

OfflineAudio::OfflineAudio() : mPrevious(Platform::SetAudioOutput(this)) {}

OfflineAudio::~OfflineAudio() {
    Platform::SetAudioOutput(mPrevious == &Platform::SdlAudioOutput() ? nullptr : mPrevious);
}

std::vector<int16_t> OfflineAudio::Render(int frames, int piece) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int done = 0; done < frames;) {
        int n = std::min(piece, frames - done);
        Platform::GetAudioMixer().Render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

} // namespace Sorvan::Test
