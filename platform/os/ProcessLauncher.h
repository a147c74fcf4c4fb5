#pragma once
// Starting other programs: always with an argument vector, never through a
// shell, so no text from outside can change what runs.

#include <functional>
#include <string>
#include <vector>

namespace Sorvan::Platform {

// Starts argv[0] (looked up on PATH) with the arguments and does not wait
// for it; the child is reaped in the background. False when it could not be
// started.
bool SpawnDetached(const std::vector<std::string>& argv);

// Tests replace the launcher so that nothing is started; null restores it.
using SpawnFunction = std::function<bool(const std::vector<std::string>& argv)>;
void SetSpawnFunction(SpawnFunction fn);

// Hands a URL to the desktop's opener ("xdg-open <url>").
bool OpenURLWithDesktop(const std::string& url);

} // namespace Sorvan::Platform
