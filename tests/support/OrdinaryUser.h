#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Sorvan::Testing {

// Runs the body as an ordinary user, as the game runs: the superuser is refused no read and no write,
// so under it the body runs in a child process that first gives the folder and everything in it to the
// user "nobody" and becomes that user. True when the body returned true; checks made inside the child
// must reach the test through that answer (or through files).
// Entries named in `kept` stay whose they are (a file another user left there).
bool AsOrdinaryUser(const std::string& folder, const std::function<bool()>& body,
                    const std::vector<std::string>& kept = {});

// Runs the body in a child process (for a change that must not reach the test program: a system-call
// filter, another user). True when it returned true; an exception counts as false.
bool InChildProcess(const std::function<bool()>& body);

} // namespace Sorvan::Testing
