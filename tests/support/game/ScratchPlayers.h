#pragma once
#include "framework/widget/AppDialog.h"
#include "framework/core/PathUtils.h"
#include "game/app/Quor3Dialog.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/TestGameApp.h"

#include <string>
#include <vector>

namespace Sorvan::Test {

// The application's data folder set to a scratch folder (or a folder in one) for the life of the object,
// and put back.
class ScratchAppData {
public:
    explicit ScratchAppData(const Testing::ScratchFolder& folder) : ScratchAppData(folder.Path()) {}
    explicit ScratchAppData(const std::string& folder) : mOld(GetAppDataFolder()) {
        SetAppDataFolder(folder + "/");
    }
    ~ScratchAppData() { SetAppDataFolder(mOld); }
    ScratchAppData(const ScratchAppData&) = delete;
    ScratchAppData& operator=(const ScratchAppData&) = delete;

private:
    std::string mOld;
};

struct ShownMessage {
    int id;
    std::wstring header, lines, footer;
    int buttonMode;
};

// The headless game application with its message boxes (dialog 0) noted instead of shown, the
// user-changed step counted; the dialogs are answered by the game's own dialog answer.
class MessageRecordingGameApp : public TestGameApp {
public:
    ~MessageRecordingGameApp() override { Background::WaitForAllLoads(); }
    AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                          const std::wstring& footer, int buttonMode) override {
        if (id != 0) return TestGameApp::ShowDialog(id, modal, header, lines, footer, buttonMode);
        messages.push_back({id, header, lines, footer, buttonMode});
        return nullptr;
    }
    void OnUserChanged() override {
        ++userChanges;
        TestGameApp::OnUserChanged();
    }
    std::vector<ShownMessage> messages;
    int userChanges = 0;
};

} // namespace Sorvan::Test
