#pragma once
#include "game/online/OnlineHost.h"

namespace Sorvan {

class Quor3App;

// The game application as the online widgets' host: it answers from the application's own members,
// its dialogs, boost shop and main menu, and forwards to its virtual functions, so that an application
// derived for a test still sees the widgets' calls.
class Quor3OnlineHost : public OnlineHost {
public:
    explicit Quor3OnlineHost(Quor3App& app) : mApp(app) {}

    bool HasApplication() override;

    std::string GetWebRoot() override;
    std::string GetProductVersion() override;
    std::string GetClientId() override;
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) override;
    int GetWidth() override;
    int GetHeight() override;
    double GetSfxVolume() override;
    int64_t GetTimeStamp() override;
    float GetUnderDialogFade() override;
    WidgetManager* GetWidgetManager() override;
    void DrawScreenUnshaded(Graphics* g) override;
    void DrawWaitWheel(Graphics* g, int x, int y, int time, int alpha) override;
    void OpenURL(const std::string& url) override;

    Profile* GetProfile() override;
    Board* GetBoard() override;
    FacebookWidget* GetSocialWidget() override;
    int GetBoostPrice(int boost) override;
    void SetServerBoostPrice(int boost, int price) override;
    void SetBuyCoinsURL(const std::string& url) override;
    void UpdateCoinImage() override;
    void QueueStatsCall(const std::string& call) override;
    void ClearConnectFromNewUser() override;
    void StartNewGame() override;
    void QuitWithGoodbye() override;
    void PressMainMenuButton(int id) override;

    bool HasOpenDialog() override;
    bool HasDialog(int id) override;
    void ShowDialog(int id, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
                    int buttonMode) override;
    void KillDialog(int id) override;
    Dialog* GetDialogWidget(int id) override;
    Dialog* GetGameDialog(int id) override;
    void BeginCloseDialog(Dialog* gameDialog) override;

    void DropBoostShop() override;
    void PutBoostShopInfront(Widget* widget, WidgetManager* manager) override;

    std::unique_ptr<PageVideoJob> CreatePageVideo() override;

private:
    Quor3App& mApp;
};

} // namespace Sorvan
