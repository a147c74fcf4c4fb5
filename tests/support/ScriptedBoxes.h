#pragma once
#include "platform/os/ProcessExit.h"
#include "platform/window/MessageBox.h"

#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {

// Answers message boxes from a script and remembers what they said.
class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    std::deque<int> answers;        // empty: IDOK
    std::vector<std::string> texts; // text as narrow characters
    std::vector<std::string> captions;
    std::vector<std::thread::id> threads; // the thread that showed each box
};

// Thrown instead of ending the process while an ExitTrap is installed.
struct ExitCalled {
    int code;
};

class ExitTrap : private Platform::ExitHost {
public:
    ExitTrap();
    ~ExitTrap() override;

private:
    void Exit(int code) override;

    Platform::ExitHost* mPrevious;
};

} // namespace Sorvan::Test
