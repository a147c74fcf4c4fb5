#include "game/online/OnlineHost.h"

#include "game/player/BoostTables.h"

namespace Sorvan {

namespace {

OnlineHost* gOnlineHost = nullptr;

} // namespace

void SetOnlineHost(OnlineHost* host) {
    gOnlineHost = host;
}

OnlineHost& GetOnlineHost() {
    static OnlineHost alone;
    return gOnlineHost ? *gOnlineHost : alone;
}

bool OnlineHost::HasApplication() {
    return false;
}

std::string OnlineHost::GetWebRoot() {
    return {};
}
std::string OnlineHost::GetProductVersion() {
    return {};
}
std::string OnlineHost::GetClientId() {
    return {};
}
std::wstring OnlineHost::GetString(const std::string&, const std::wstring& defaultValue) {
    return defaultValue;
}
int OnlineHost::GetWidth() {
    return 0;
}
int OnlineHost::GetHeight() {
    return 0;
}
double OnlineHost::GetSfxVolume() {
    return 0.0;
}
int64_t OnlineHost::GetTimeStamp() {
    return 0;
}
float OnlineHost::GetUnderDialogFade() {
    return 0.0f;
}
WidgetManager* OnlineHost::GetWidgetManager() {
    return nullptr;
}
void OnlineHost::DrawScreenUnshaded(Graphics*) {}
void OnlineHost::DrawWaitWheel(Graphics*, int, int, int, int) {}
void OnlineHost::OpenURL(const std::string&) {}

Profile* OnlineHost::GetProfile() {
    return nullptr;
}
Board* OnlineHost::GetBoard() {
    return nullptr;
}
FacebookWidget* OnlineHost::GetSocialWidget() {
    return nullptr;
}
// Without an application the shop's own price list is all there is.
int OnlineHost::GetBoostPrice(int boost) {
    return BoostDefaultPrice(boost);
}
void OnlineHost::SetServerBoostPrice(int, int) {}
void OnlineHost::SetBuyCoinsURL(const std::string&) {}
void OnlineHost::UpdateCoinImage() {}
void OnlineHost::QueueStatsCall(const std::string&) {}
void OnlineHost::ClearConnectFromNewUser() {}
void OnlineHost::StartNewGame() {}
void OnlineHost::QuitWithGoodbye() {}
void OnlineHost::PressMainMenuButton(int) {}

bool OnlineHost::HasOpenDialog() {
    return false;
}
bool OnlineHost::HasDialog(int) {
    return false;
}
void OnlineHost::ShowDialog(int, const std::wstring&, const std::wstring&, const std::wstring&, int) {}
void OnlineHost::KillDialog(int) {}
Dialog* OnlineHost::GetDialogWidget(int) {
    return nullptr;
}
Dialog* OnlineHost::GetGameDialog(int) {
    return nullptr;
}
void OnlineHost::BeginCloseDialog(Dialog*) {}

void OnlineHost::DropBoostShop() {}
void OnlineHost::PutBoostShopInfront(Widget*, WidgetManager*) {}

std::unique_ptr<PageVideoJob> OnlineHost::CreatePageVideo() {
    return nullptr;
}

} // namespace Sorvan
