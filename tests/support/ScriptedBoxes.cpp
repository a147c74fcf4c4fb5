#include "tests/support/ScriptedBoxes.h"

namespace Sorvan::Test {

namespace {
std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s += static_cast<char>(c < 0x80 ? c : '?');
    return s;
}
} // namespace

ScriptedBoxes::ScriptedBoxes() {
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        texts.push_back(Narrow(r.text));
        captions.push_back(Narrow(r.caption));
        threads.push_back(std::this_thread::get_id());
        if (answers.empty()) return 1;
        int a = answers.front();
        answers.pop_front();
        return a;
    });
}

ScriptedBoxes::~ScriptedBoxes() {
    SetMessageBoxHandler(nullptr);
}

ExitTrap::ExitTrap() : mPrevious(Platform::GetExitHost()) {
    Platform::SetExitHost(this);
}
ExitTrap::~ExitTrap() {
    Platform::SetExitHost(mPrevious);
}
void ExitTrap::Exit(int code) {
    throw ExitCalled{code};
}

} // namespace Sorvan::Test
