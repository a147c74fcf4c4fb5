#include "game/app/Quor3OnlineHost.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BoostWidget.h"
#include "game/app/MainMenu.h"
#include "game/app/MovieWriter.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/ReplayRenderer.h"
#include "game/app/ReplayVideo.h"
#include "game/board/Board.h"

namespace Sorvan {

namespace {

// A page's replay video: the application's own replay video, with what the page's steps read of it.
class PageReplayVideo : public PageVideoJob {
public:
    explicit PageReplayVideo(Quor3App& app) : mApp(app) {}

    bool Start(const Buffer& replayBlob, int width, int height) override {
        return mVideo.Start(replayBlob, width, height);
    }
    bool Step() override { return mVideo.Step(); }
    bool Finish(Buffer& video, std::unique_ptr<MemoryImage>& screenshot) override {
        return mVideo.Finish(video, screenshot);
    }
    const std::string& Error() const override { return mVideo.error; }
    ReplayRenderer* Renderer() const override { return mVideo.Renderer(); }
    int Length() const override { return mVideo.Renderer()->totalTicks; }
    int UpdatesRun() const override { return mVideo.Renderer()->board->game->tickCount; }
    void Desync() override { mVideo.Renderer()->board->game->desync = true; }
    bool HasTheSound() const override {
        ReplayRenderer* renderer = mVideo.Renderer();
        return renderer && mApp.mSoundManager == renderer->movieWriter;
    }

private:
    Quor3App& mApp;
    ReplayVideo mVideo;
};

} // namespace

bool Quor3OnlineHost::HasApplication() {
    return true;
}

std::string Quor3OnlineHost::GetWebRoot() {
    return mApp.mWebRoot;
}

std::string Quor3OnlineHost::GetProductVersion() {
    return mApp.mProductVersion;
}

std::string Quor3OnlineHost::GetClientId() {
    return mApp.mClientId;
}

std::wstring Quor3OnlineHost::GetString(const std::string& name, const std::wstring& defaultValue) {
    return mApp.GetString(name, defaultValue);
}

int Quor3OnlineHost::GetWidth() {
    return mApp.mWidth;
}

int Quor3OnlineHost::GetHeight() {
    return mApp.mHeight;
}

double Quor3OnlineHost::GetSfxVolume() {
    return mApp.GetSfxVolume();
}

int64_t Quor3OnlineHost::GetTimeStamp() {
    return mApp.GetTimeStamp();
}

float Quor3OnlineHost::GetUnderDialogFade() {
    return mApp.mUnderDialogFade;
}

WidgetManager* Quor3OnlineHost::GetWidgetManager() {
    return mApp.mWidgetManager;
}

// The page's picture of what lies behind it is taken without the dim of the dialogs.
void Quor3OnlineHost::DrawScreenUnshaded(Graphics* g) {
    UnderDialogWidget* under = mApp.GetUnderDialogWidget();
    const bool wasVisible = under && under->mVisible;
    if (under) under->mVisible = false;
    mApp.mWidgetManager->DrawAllTo(g);
    if (under) under->mVisible = wasVisible;
}

void Quor3OnlineHost::DrawWaitWheel(Graphics* g, int x, int y, int time, int alpha) {
    mApp.DrawWaitWheel(g, x, y, time, alpha);
}

void Quor3OnlineHost::OpenURL(const std::string& url) {
    mApp.OpenURL(url, false);
}

Profile* Quor3OnlineHost::GetProfile() {
    return mApp.mProfile;
}

Board* Quor3OnlineHost::GetBoard() {
    return mApp.mBoard;
}

FacebookWidget* Quor3OnlineHost::GetSocialWidget() {
    return mApp.mSocialWidget;
}

int Quor3OnlineHost::GetBoostPrice(int boost) {
    return mApp.GetBoostPrice(boost);
}

void Quor3OnlineHost::SetServerBoostPrice(int boost, int price) {
    mApp.mServerBoostPrices[boost] = price;
}

void Quor3OnlineHost::SetBuyCoinsURL(const std::string& url) {
    mApp.mBuyCoinsURL = url;
}

void Quor3OnlineHost::UpdateCoinImage() {
    mApp.UpdateCoinImage();
}

void Quor3OnlineHost::QueueStatsCall(const std::string& call) {
    mApp.QueueStatsCall(call);
}

void Quor3OnlineHost::ClearConnectFromNewUser() {
    mApp.mConnectFromNewUser = false;
}

void Quor3OnlineHost::StartNewGame() {
    mApp.StartNewGame();
}

void Quor3OnlineHost::QuitWithGoodbye() {
    mApp.QuitWithGoodbye();
}

void Quor3OnlineHost::PressMainMenuButton(int id) {
    if (mApp.mMainMenu) mApp.mMainMenu->ButtonDepress(id);
}

bool Quor3OnlineHost::HasOpenDialog() {
    return !mApp.mDialogList.empty();
}

bool Quor3OnlineHost::HasDialog(int id) {
    return mApp.GetDialog(id) != nullptr;
}

void Quor3OnlineHost::ShowDialog(int id, const std::wstring& header, const std::wstring& lines,
                                 const std::wstring& footer, int buttonMode) {
    mApp.ShowDialog(id, true, header, lines, footer, buttonMode);
}

void Quor3OnlineHost::KillDialog(int id) {
    mApp.KillDialog(id);
}

Dialog* Quor3OnlineHost::GetDialogWidget(int id) {
    AppDialog* open = mApp.GetDialog(id);
    return open ? dynamic_cast<Dialog*>(open->GetDialogWidget()) : nullptr;
}

Dialog* Quor3OnlineHost::GetGameDialog(int id) {
    AppDialog* open = mApp.GetDialog(id);
    return open ? dynamic_cast<Quor3Dialog*>(open->GetDialogWidget()) : nullptr;
}

void Quor3OnlineHost::BeginCloseDialog(Dialog* gameDialog) {
    if (auto* dialog = dynamic_cast<Quor3Dialog*>(gameDialog)) dialog->BeginClose();
}

void Quor3OnlineHost::DropBoostShop() {
    if (BoostWidget* shop = mApp.mBoostWidget) {
        if (shop->mParent) shop->mParent->RemoveWidget(shop);
        mApp.DeferDelete(shop);
        mApp.mBoostWidget = nullptr;
    }
}

void Quor3OnlineHost::PutBoostShopInfront(Widget* widget, WidgetManager* manager) {
    BoostWidget* shop = mApp.mBoostWidget;
    if (shop && manager && shop->mParent == manager && widget->mParent == manager)
        manager->PutInfront(shop, widget);
}

std::unique_ptr<PageVideoJob> Quor3OnlineHost::CreatePageVideo() {
    return std::make_unique<PageReplayVideo>(mApp);
}

} // namespace Sorvan
