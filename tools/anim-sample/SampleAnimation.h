#pragma once
#include <string>

namespace Sorvan {

// Writes the sample animation into a folder: "sample.qan", its images and its "comet" particle effect
// (in "comet\comet.ip3"). A magenta disc bounces across in the frames of the label "loop" (20-39);
// the timeline then wraps to frames 0-19, in which the disc comes to rest and which end on a stop
// frame. A cyan bar turns, and a child sprite circles with the comet effect attached. False when a
// file cannot be written.
bool WriteSampleAnimation(const std::string& folder);

} // namespace Sorvan
