#pragma once
#include <sys/types.h>

namespace Sorvan::Platform {

// Makes a forked child end with the process that forked it: it is killed when its parent's forking thread
// ends (the process killed included), and ends at once when that parent is already gone. Called first thing
// in the child.
void EndWithParent(pid_t parent);

// While an object lives, every fork made on its thread, by our code or inside a library (a message box
// shown by its own process), gives a child that ends with us: a killed program leaves no box behind.
class TiedForks {
public:
    TiedForks();
    ~TiedForks();
    TiedForks(const TiedForks&) = delete;
    TiedForks& operator=(const TiedForks&) = delete;

private:
    bool mWasTied;
};

} // namespace Sorvan::Platform
