#pragma once
#include "game/online/OnlineHost.h"

#include <string>
#include <vector>

namespace Sorvan::Test {

// An online host that serves a web root and keeps the dialogs the online widgets ask for, installed for
// its lifetime in place of the one before (the application's, or none).
class FakeOnlineHost : public OnlineHost {
public:
    struct ShownDialog {
        int id;
        std::wstring header, lines, footer;
        int buttonMode;
    };

    FakeOnlineHost() : mPrevious(&GetOnlineHost()) { SetOnlineHost(this); }
    ~FakeOnlineHost() override { SetOnlineHost(mPrevious); }
    FakeOnlineHost(const FakeOnlineHost&) = delete;
    FakeOnlineHost& operator=(const FakeOnlineHost&) = delete;

    std::string GetWebRoot() override { return webRoot; }
    void ShowDialog(int id, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
                    int buttonMode) override {
        dialogs.push_back({id, header, lines, footer, buttonMode});
    }

    std::string webRoot;
    std::vector<ShownDialog> dialogs;

private:
    OnlineHost* mPrevious;
};

} // namespace Sorvan::Test
