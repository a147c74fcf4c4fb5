#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Sorvan {

class Board;
class Buffer;
class Dialog;
class FacebookWidget;
class Graphics;
class MemoryImage;
class Profile;
class ReplayRenderer;
class Widget;
class WidgetManager;

// A replay rendered to a video for a service page, made by the host: Start once, Step once per update
// while it returns true, then Finish.
class PageVideoJob {
public:
    virtual ~PageVideoJob() = default;

    // False, with the reason in Error(), when the blob does not play or no encoder is there.
    virtual bool Start(const Buffer& replayBlob, int width, int height) = 0;
    // One batch of the playback; false once it has ended.
    virtual bool Step() = 0;
    // The video and the picture of its highest score; false, with the reason in Error(), without one.
    virtual bool Finish(Buffer& video, std::unique_ptr<MemoryImage>& screenshot) = 0;
    virtual const std::string& Error() const = 0;
    // The renderer while one renders (null before Start and after Finish).
    virtual ReplayRenderer* Renderer() const = 0;
    // The replay's length and the updates its board has run, for the progress text.
    virtual int Length() const = 0;
    virtual int UpdatesRun() const = 0;
    // The playback goes out of step, which ends it.
    virtual void Desync() = 0;
    // The application's sounds go to the video's writer.
    virtual bool HasTheSound() const = 0;
};

// What the online widgets ask of the application above them: its settings and screen, the player,
// the game in play, the dialogs, the boost shop, the main menu and the replay videos. The application
// installs its own with SetOnlineHost(); without one the defaults answer as if no application ran
// (no dialogs, no profile, no service root, the social widget's update does nothing).
class OnlineHost {
public:
    virtual ~OnlineHost() = default;

    // An application runs.
    virtual bool HasApplication();

    // Settings and the screen
    virtual std::string GetWebRoot();
    virtual std::string GetProductVersion();
    virtual std::string GetClientId();
    virtual std::wstring GetString(const std::string& name, const std::wstring& defaultValue);
    virtual int GetWidth();
    virtual int GetHeight();
    virtual double GetSfxVolume();
    virtual int64_t GetTimeStamp();
    // How far the shade under the dialogs has come in, 0 to 1.
    virtual float GetUnderDialogFade();
    virtual WidgetManager* GetWidgetManager();
    // The whole screen with the shade under the dialogs left out.
    virtual void DrawScreenUnshaded(Graphics* g);
    virtual void DrawWaitWheel(Graphics* g, int x, int y, int time, int alpha);
    virtual void OpenURL(const std::string& url);

    // The player, the game and the account
    virtual Profile* GetProfile();
    virtual Board* GetBoard();
    virtual FacebookWidget* GetSocialWidget();
    virtual int GetBoostPrice(int boost);
    virtual void SetServerBoostPrice(int boost, int price);
    virtual void SetBuyCoinsURL(const std::string& url);
    virtual void UpdateCoinImage();
    virtual void QueueStatsCall(const std::string& call);
    // The next log-in no longer counts as one a new player asked for.
    virtual void ClearConnectFromNewUser();
    virtual void StartNewGame();
    virtual void QuitWithGoodbye();
    virtual void PressMainMenuButton(int id);

    // Dialogs
    virtual bool HasOpenDialog();
    virtual bool HasDialog(int id);
    // Modal.
    virtual void ShowDialog(int id, const std::wstring& header, const std::wstring& lines,
                            const std::wstring& footer, int buttonMode);
    virtual void KillDialog(int id);
    // The dialog of that id, when it is one.
    virtual Dialog* GetDialogWidget(int id);
    // The dialog of that id when it has the game's own look, which closes by shrinking away.
    virtual Dialog* GetGameDialog(int id);
    virtual void BeginCloseDialog(Dialog* gameDialog);

    // The boost shop
    // The shop leaves the screen and is deleted once the update is over.
    virtual void DropBoostShop();
    // The shop goes in front of the widget when both are directly in that manager.
    virtual void PutBoostShopInfront(Widget* widget, WidgetManager* manager);

    // A new replay video; null without an application.
    virtual std::unique_ptr<PageVideoJob> CreatePageVideo();
};

// The installed host, or the default one while none is installed (null uninstalls).
void SetOnlineHost(OnlineHost* host);
OnlineHost& GetOnlineHost();

} // namespace Sorvan
