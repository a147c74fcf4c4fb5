#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sorvan::Test {

// Four channels, speed 6, 125 BPM, two patterns: a note on every channel every 4 rows (a row is
// 5292 frames, a tick 882). Without channel 2 its notes are left out.
std::vector<uint8_t> FourChannelModule(bool withChannel2 = true);

// libxmp's own rendering of a module with the player settings of the built-in music library
// (44100 Hz stereo, 16-bit, default flags), tick by tick; from `silenceFromTick` on, the channels
// in `silenced` play at volume 0.
std::vector<int16_t> ReferenceModuleRender(const std::vector<uint8_t>& file, size_t frames,
                                           int silenceFromTick = -1, const std::vector<int>& silenced = {});

} // namespace Sorvan::Test
