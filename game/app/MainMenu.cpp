#include "game/app/MainMenu.h"

#include "framework/core/DebugOutput.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/manager/ResourceManager.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/Quor3App.h"
#include "game/board/Board.h"
#include "game/resources/ResourceIds.h"

#include <cmath>

namespace Sorvan {

namespace {

// Draws an image under an alpha, colourised white.
void DrawFaded(Graphics* g, Image* image, int x, int y, double alpha) {
    if (!image || alpha <= 0) return;
    g->SetColor(Color(255, 255, 255, static_cast<int>(255 * std::min(1.0, alpha))));
    g->SetColorizeImages(true);
    g->DrawImage(image, x, y);
    g->SetColorizeImages(false);
}

} // namespace

MainMenu::MainMenu() {
    mWantsFocus = true;
}

MainMenu::~MainMenu() {
    RemoveAllWidgets(true);
}

void MainMenu::Init() {
    mBackgroundFade.SetFixed(0);
    mMakerLogo.SetDefinition("b;0,1,0.005,1,####         ~~###");
    mLoading.SetDefinition("b;0,1,0.005,1,####         ~~###");
    mTip.SetDefinition("b;0,1,0.002,1,#### O####    R~###   }~###");
    mGameLogo.SetFixed(0);
    mWindowControlsFade.SetDefinition("b;0,1,0.00125,1,~### Q~###        O####");
    if (gQuor3App && !gQuor3App->mTips.empty()) {
        size_t count = gQuor3App->mTips.size();
        mTipText =
            gQuor3App
                ->mTips[static_cast<size_t>(gQuor3App->mTipIndex < 0 ? 0 : gQuor3App->mTipIndex) % count];
    }
}

int MainMenu::RingDotsLit(double progress) {
    if (progress <= 0) return 0;
    if (progress >= 1) return kRingDots;
    return static_cast<int>(progress * kRingDots);
}

void MainMenu::MouseDown(int, int, int, int) {}

void MainMenu::UpdateBoard() {
    Board* board = gQuor3App ? gQuor3App->mBoard : nullptr;
    if (!board) {
        if (!mVisible) SetVisible(true);
        return;
    }
    if (board->leaving && board->GetBoardAlpha() <= 0) {
        if (board->mParent) board->mParent->RemoveWidget(board);
        gQuor3App->mBoard = nullptr;
        gQuor3App->DeferDelete(board);
        SetVisible(true);
        if (mWidgetManager) mWidgetManager->SetFocus(this);
        return;
    }
    if (mVisible && !board->leaving) {
        if (board->background) board->background->SetVisible(true);
        SetVisible(false);
    }
}

void MainMenu::Update() {
    Widget::Update();
    UpdateBoard();
    if (!gQuor3App) return;

    double progress = gQuor3App->GetLoadingProgress();
    mSmoothedProgress += 0.02f * static_cast<float>(progress - mSmoothedProgress);
    if (progress >= 1 && !mActive && mSmoothedProgress >= 0.995f) {
        mSmoothedProgress = 1;
        mTip.SetDefinition("b;0,1,0.005,1,~###   R~###      N####");
        mMakerLogo.SetDefinition("b;0,1,0.0025,1,~###b~###         ?####");
        mLoading.SetDefinition("b;0,1,0.006667,1,~###         ~####");
        mGameLogo.SetDefinition("b;0,1,0.003333,1,####   >####      c~###");
        mBackgroundFade.SetDefinition("b;0,1,0.005,1,####         ~~###");
        if (!mMusicSwitched) {
            gQuor3App->QueueMusicEvent("Switch", "", 0);
            mMusicSwitched = true;
        }
        mActive = true;
        CreateButtons();
    }
    // The loading screen's pictures are not needed again once the intro has faded out.
    if (!mLoaderReleased && mActive && mMakerLogo.GetValue() == 0 && mLoading.GetValue() == 0 &&
        mSmoothedProgress == 1 && IMAGE_LOADER_TARNWICK && gQuor3App->mResourceManager) {
        gQuor3App->mResourceManager->DeleteResources("Loader");
        mLoaderReleased = true;
    }
    if (mActive && gQuor3App->mStartAtOnce && !mStartedAtOnce) {
        mStartedAtOnce = true;
        StartGame();
    }
    if (mActive && mVisible && gQuor3App->mVirtualFPS > mBestFrameRate)
        mBestFrameRate = gQuor3App->mVirtualFPS;
    MarkDirty();
}

void MainMenu::CreateButtons() {
    if (!mPlayButton) {
        mPlayButton = new ButtonWidget(kPlayId, this);
        mPlayButton->mLabel = L"PLAY";
        mPlayButton->SetFont(FONT_PLAYBUTTONS);
        mPlayButton->mButtonImage = IMAGE_CRYSTALBALL;
        mPlayButton->mDoFinger = true;
        int w = IMAGE_CRYSTALBALL ? IMAGE_CRYSTALBALL->GetCelWidth() : ScaleForArtRes(300);
        int h = IMAGE_CRYSTALBALL ? IMAGE_CRYSTALBALL->GetCelHeight() : ScaleForArtRes(300);
        if (IMAGE_CRYSTALBALL)
            mPlayButton->mNormalRect = mPlayButton->mOverRect = mPlayButton->mDownRect =
                IMAGE_CRYSTALBALL->GetCelRect(0);
        mPlayButton->Resize(mWidth / 2 - w / 2, ScaleForArtRes(640) - h / 2, w, h);
        AddWidget(mPlayButton);
    }
    if (!mQuitButton) {
        mQuitButton = new ButtonWidget(kQuitId, this);
        mQuitButton->mDoFinger = true;
        mQuitButton->mFrameNoDraw = true;
        mQuitButton->mLabel = L"QUIT";
        mQuitButton->SetFont(FONT_PLAYBUTTONS);
        MemoryImage* image = IMAGE_MAIN_MENU_QUIT_BUTTON;
        int x = ScaleForArtRes(GetImageOffsetX(IMAGE_MAIN_MENU_QUIT_BUTTON_ID));
        int y = ScaleForArtRes(GetImageOffsetY(IMAGE_MAIN_MENU_QUIT_BUTTON_ID));
        if (image) {
            mQuitButton->mButtonImage = image;
            bool twoCels = image->GetCelCount() > 1;
            mQuitButton->mNormalRect = image->GetCelRect(twoCels ? 1 : 0);
            mQuitButton->mOverRect = mQuitButton->mDownRect = image->GetCelRect(0);
            mQuitButton->Resize(x, y, image->GetCelWidth(), image->GetCelHeight());
        } else {
            mQuitButton->Resize(mWidth - ScaleForArtRes(400), ScaleForArtRes(1080), ScaleForArtRes(200),
                                ScaleForArtRes(80));
        }
        mQuitButton->mOverAlphaFadeOutSpeed = 0.1;
        mQuitButton->mOverAlphaFadeInSpeed = 0.2;
        AddWidget(mQuitButton);
    }
}

void MainMenu::ButtonDepress(int id) {
    if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BUTTON_RELEASE, 0, 1.0, 0);
    if (!gQuor3App || gQuor3App->mBoard || !mActive) return;
    switch (id) {
    case kPlayId:
        StartGame();
        break;
    case kQuitId:
        if (AppDialog* dialog =
                gQuor3App->ShowDialog(kQuitDialogId, true, L"QUIT", L"Do you want to quit Vantrel Zarn?", L"",
                                      Dialog::BUTTONS_YES_NO)) {
            Widget* widget = dialog->GetDialogWidget();
            widget->Move(widget->mX, mHeight / 2 - ScaleForArtRes(250));
        }
        break;
    default:
        break;
    }
}

void MainMenu::StartGame() {
    OutputDebugText("MainMenu::StartGame\r\n");
    if (!gQuor3App) return;
    gQuor3App->PlaySoundEffect(SOUND_CLICKFLYIN, 0, 1.0, 0);
    gQuor3App->StartNewGame();
    if (gQuor3App->mBoard) {
        mLoginWanted = mFirstShow = mAutoLogin = false;
        UpdateBoard();
    }
}

void MainMenu::Draw(Graphics* g) {
    // While loading: the night scene brightening, the maker's logo, the progress ring and a tip.
    double logo = mMakerLogo.GetValue();
    double loading = mLoading.GetValue();
    if (!mActive || logo > 0 || loading > 0) {
        g->SetColor(Color(0, 0, 0));
        g->FillRect(0, 0, mWidth, mHeight);
        if (IMAGE_MAIN_MENU_NIGHT) g->DrawImageStretched(IMAGE_MAIN_MENU_NIGHT, 0, 0, mWidth, mHeight);
    }
    if (mActive) {
        double fade = mBackgroundFade.GetValue();
        if (IMAGE_2DONLY_MAINMENU_BACKGROUND) {
            g->SetColor(Color(255, 255, 255, static_cast<int>(255 * fade)));
            g->SetColorizeImages(true);
            g->DrawImageStretched(IMAGE_2DONLY_MAINMENU_BACKGROUND, 0, 0, mWidth, mHeight);
            if (IMAGE_2DONLY_MAINMENU_FOREGROUND)
                g->DrawImageStretched(IMAGE_2DONLY_MAINMENU_FOREGROUND, 0, 0, mWidth, mHeight);
            g->SetColorizeImages(false);
        }
        if (MemoryImage* vantrel = IMAGE_MAIN_MENU_VANTREL) {
            int x = ScaleForArtRes(GetImageOffsetX(IMAGE_MAIN_MENU_VANTREL_ID));
            int y = ScaleForArtRes(GetImageOffsetY(IMAGE_MAIN_MENU_VANTREL_ID));
            if (x == 0 && y == 0) {
                x = mWidth / 2 - vantrel->mWidth / 2;
                y = ScaleForArtRes(80);
            }
            DrawFaded(g, vantrel, x, y, mGameLogo.GetValue());
        }
    }
    if (logo > 0)
        if (MemoryImage* maker = IMAGE_LOADER_TARNWICK) {
            int x = ScaleForArtRes(GetImageOffsetX(IMAGE_LOADER_TARNWICK_ID));
            int y = ScaleForArtRes(GetImageOffsetY(IMAGE_LOADER_TARNWICK_ID));
            DrawFaded(g, maker, x, y, logo);
        }
    if (loading > 0) {
        int lit = RingDotsLit(mSmoothedProgress);
        int cx = mWidth / 2, cy = ScaleForArtRes(600), radius = ScaleForArtRes(120);
        MemoryImage* dot = IMAGE_LOADER_WHITEDOT;
        int dotOffset = dot ? ScaleForArtRes(GetImageOffsetX(IMAGE_LOADER_WHITEDOT_ID)) : 0;
        for (int i = 0; i < kRingDots; ++i) {
            double angle = 2 * 3.14159265358979 * i / kRingDots - 3.14159265358979 / 2;
            int x = cx + static_cast<int>(std::cos(angle) * radius);
            int y = cy + static_cast<int>(std::sin(angle) * radius);
            double alpha = loading * (i < lit ? 1.0 : 0.25);
            if (dot) {
                DrawFaded(g, dot, x + dotOffset, y + dotOffset, alpha);
            } else {
                g->SetColor(Color(255, 255, 255, static_cast<int>(255 * alpha)));
                g->FillRect(x - 2, y - 2, 4, 4);
            }
        }
    }
    double tip = mTip.GetValue();
    if (tip > 0 && FONT_LOADER_TIP && !mTipText.empty()) {
        g->SetFont(FONT_LOADER_TIP);
        g->SetColor(Color(255, 255, 255, static_cast<int>(255 * std::min(1.0, tip))));
        g->WriteWordWrapped(mTipText,
                            Rect(ScaleForArtRes(360), ScaleForArtRes(1000), mWidth - ScaleForArtRes(720),
                                 ScaleForArtRes(160)),
                            -1, 0);
    }
}

} // namespace Sorvan
