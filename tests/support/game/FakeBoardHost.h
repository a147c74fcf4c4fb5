#pragma once
#include "framework/graphics/Rect.h"
#include "framework/widget/Dialog.h"
#include "game/board/BoardHost.h"
#include "game/common/DialogIds.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Sorvan::Test {

// A board host that keeps what the board asks of it, installed for its lifetime in place of the one
// before (the application's, or none). It answers as the headless test application does: a
// 1920 x 1200 screen at the 1200 art set, a profile of its own, sounds that play, tooltips and the
// board's dialogs (bare dialogs it owns, by id), signed out; a main menu to go back to.
class FakeBoardHost : public BoardHost {
public:
    struct Sound {
        int id, pan;
        double volume, pitch;
    };
    struct Tooltip {
        std::wstring title, body;
        int width, direction, delay;
        Point anchor;
    };

    FakeBoardHost() : mPrevious(&GetBoardHost()) { SetBoardHost(this); }
    ~FakeBoardHost() override {
        for (auto& [id, dialog] : dialogs)
            delete dialog;
        SetBoardHost(mPrevious);
    }
    FakeBoardHost(const FakeBoardHost&) = delete;
    FakeBoardHost& operator=(const FakeBoardHost&) = delete;

    void PlaySoundEffect(int soundId, int pan, double volume, double pitch) override {
        sounds.push_back({soundId, pan, volume, pitch});
    }
    void PlayVoice(int soundId, double volume, int interruptId) override {
        (void)volume, (void)interruptId;
        voices.push_back(soundId);
    }
    bool CanPlaySounds() override { return true; }
    void QueueMusicEvent(const std::string& event, const std::string& song, int value) override {
        (void)song, (void)value;
        music.push_back(event);
    }
    int CountSound(int id) const {
        return static_cast<int>(
            std::count_if(sounds.begin(), sounds.end(), [id](const Sound& s) { return s.id == id; }));
    }

    bool Is3DInUse() override { return threeD; }
    int GetArtRes() override { return artRes; }
    int GetScreenWidth() override { return 1920; }
    int GetScreenHeight() override { return 1200; }
    Rect GetScreenRect() override { return Rect(0, 0, 1920, 1200); }

    Profile* GetProfile() override { return &profile; }
    bool SignedIn() override { return signedIn; }

    bool CanShowTooltips() override { return true; }
    void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                        int direction, int delay, const Point& anchor) override {
        (void)owner;
        tooltips.push_back({title, body, width, direction, delay, anchor});
    }

    bool ShowsDialogs() override { return true; }
    AppDialog* GetDialog(int id) override {
        auto it = dialogs.find(id);
        return it == dialogs.end() ? nullptr : it->second;
    }
    int GetDialogCount() override { return static_cast<int>(dialogs.size()); }
    void KillDialog(int id) override {
        auto it = dialogs.find(id);
        if (it == dialogs.end()) return;
        delete it->second;
        dialogs.erase(it);
    }
    void OpenDialogAs(int id, Dialog* dialog) override {
        KillDialog(id);
        dialogs[id] = dialog;
    }
    void OpenDialog(Dialog* dialog) override { OpenDialogAs(dialog->GetDialogId(), dialog); }
    Dialog* CreateTipDialog(const std::wstring& title, const std::wstring& body) override {
        return new Dialog(nullptr, nullptr, kTipDialogId, true, title, body, L"", Dialog::BUTTONS_YES_NO);
    }

    Dialog* CreateFirstHelpDialog() override {
        return new Dialog(nullptr, nullptr, kHelpDialog, true, L"", L"", L"", Dialog::BUTTONS_FOOTER);
    }

    // The running game always has its main menu to go back to.
    bool HasMainMenu() override { return mainMenu; }

    static constexpr int kTipDialogId = 18;
    bool mainMenu = true;
    bool threeD = false;
    int artRes = 1200;
    bool signedIn = false;
    Profile profile;
    std::vector<Sound> sounds;
    std::vector<int> voices;
    std::vector<std::string> music;
    std::vector<Tooltip> tooltips;
    std::map<int, Dialog*> dialogs;

private:
    BoardHost* mPrevious;
};

} // namespace Sorvan::Test
