#include "game/app/OptionsDialog.h"

#include "framework/app/ConfigScript.h"
#include "framework/cfg/CfgValue.h"
#include "framework/cfg/ICfgMachine.h"
#include "framework/core/StringUtil.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BoostWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

std::wstring Text(const std::wstring& english) {
    return gSorvanAppBase ? gSorvanAppBase->GetString(WStringToString(english), english) : english;
}

} // namespace

OptionsDialog::OptionsDialog(bool inGame)
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, nullptr, kOptionsDialog, inGame, L"OPTIONS", L"", L"",
                  BUTTONS_NONE),
      mInGame(inGame) {
    Resize(ScaleForArtRes(TWEAK_INT(4, 350)), ScaleForArtRes(TWEAK_INT(5, 250)),
           ScaleForArtRes(TWEAK_INT(6, 900)),
           inGame ? ScaleForArtRes(TWEAK_INT(7, 680)) : ScaleForArtRes(TWEAK_INT(8, 610)));
    if (inGame) {
        Quor3DialogButton* back = MakeQuor3DialogButton(kBackId, ScaleForArtRes(TWEAK_INT(9, 300)), this);
        back->SetLabel(L"BACK");
        back->Move(mWidth / 2 + ScaleForArtRes(TWEAK_INT(10, 10)),
                   mHeight - back->mHeight - mContentInsets.mBottom);
        AddWidget(back);
        Quor3DialogButton* menu =
            MakeQuor3DialogButton(kMainMenuId, ScaleForArtRes(TWEAK_INT(11, 300)), this);
        menu->SetLabel(L"MAIN MENU");
        menu->Move(mWidth / 2 - ScaleForArtRes(TWEAK_INT(12, 310)),
                   mHeight - menu->mHeight - mContentInsets.mBottom);
        AddWidget(menu);
    }
    const int handle = IMAGE_DIALOG_SLIDERHANDLE ? IMAGE_DIALOG_SLIDERHANDLE->mHeight : ScaleForArtRes(40);
    const int sliderX = ScaleForArtRes(TWEAK_INT(13, 200)), sliderY = ScaleForArtRes(TWEAK_INT(14, 130));
    const int sliderW = ScaleForArtRes(TWEAK_INT(15, 600));
    const int sliderYs[3] = {sliderY, sliderY + ScaleForArtRes(TWEAK_INT(16, 60)),
                             sliderY + ScaleForArtRes(60) + ScaleForArtRes(TWEAK_INT(17, 60))};
    Slider** sliders[3] = {&musicSlider, &soundSlider, &voiceSlider};
    for (int i = 0; i < 3; ++i) {
        auto* slider = new Slider(i, this);
        slider->Resize(sliderX, sliderYs[i], sliderW, handle);
        AddWidget(slider);
        *sliders[i] = slider;
    }
    const int resX = ScaleForArtRes(TWEAK_INT(18, 450)), resY = ScaleForArtRes(TWEAK_INT(19, 380));
    normalResBox = MakeDialogCheckbox(kNormalResId, this, resX, resY);
    highResBox = MakeDialogCheckbox(kHighResId, this, resX, resY + ScaleForArtRes(TWEAK_INT(20, 50)));
    ultraResBox = MakeDialogCheckbox(kUltraResId, this, resX,
                                     resY + ScaleForArtRes(50) + ScaleForArtRes(TWEAK_INT(21, 50)));
    const int art = GetArtRes();
    normalResBox->SetChecked(art == 600, false);
    highResBox->SetChecked(art == 768, false);
    ultraResBox->SetChecked(art == 1200, false);
    const int boxX = ScaleForArtRes(TWEAK_INT(22, 100)), boxY = ScaleForArtRes(TWEAK_INT(23, 380));
    accelerationBox = MakeDialogCheckbox(kAccelerationId, this, boxX, boxY);
    fullscreenBox = MakeDialogCheckbox(kFullscreenId, this, boxX, boxY + ScaleForArtRes(TWEAK_INT(24, 50)));
    customCursorsBox = MakeDialogCheckbox(kCustomCursorsId, this, boxX,
                                          boxY + ScaleForArtRes(50) + ScaleForArtRes(TWEAK_INT(25, 50)));
    accelerationBox->SetChecked(gSorvanAppBase && gSorvanAppBase->Is3DAccelerated(), false);
    for (Checkbox* box :
         {normalResBox, highResBox, ultraResBox, accelerationBox, fullscreenBox, customCursorsBox})
        AddWidget(box);
    SyncControls();
    mOverlayPriority = 100;
    mDraggable = false;
}

OptionsDialog::~OptionsDialog() {
    RemoveAllWidgets(true);
    // A shop opened over the options goes with them; taking it out settles its changes.
    if (gQuor3App && gQuor3App->mBoostWidget && gQuor3App->mBoostWidget->mParent == this) {
        BoostWidget* shop = gQuor3App->mBoostWidget;
        shop->mParent->RemoveWidget(shop);
        gQuor3App->mBoostWidget = nullptr;
        gQuor3App->DeferDelete(shop);
    }
}

void OptionsDialog::SyncControls() {
    if (!gQuor3App) return;
    musicSlider->SetValue(gQuor3App->GetMusicVolume());
    soundSlider->SetValue(gQuor3App->GetSfxVolume());
    voiceSlider->SetValue(gQuor3App->mVoiceVolume);
    fullscreenBox->SetChecked(!gQuor3App->mIsWindowed, false);
    customCursorsBox->SetChecked(gQuor3App->mCustomCursorsEnabled, false);
}

void OptionsDialog::Update() {
    Quor3Dialog::Update();
    if (!gSorvanAppBase) return;
    // Changed elsewhere, for example by the window's own full-screen toggle.
    if (fullscreenBox->mChecked != !gSorvanAppBase->mIsWindowed)
        fullscreenBox->SetChecked(!gSorvanAppBase->mIsWindowed, true);
    if (customCursorsBox->mChecked != gSorvanAppBase->mCustomCursorsEnabled)
        customCursorsBox->SetChecked(gSorvanAppBase->mCustomCursorsEnabled, true);
}

void OptionsDialog::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    Quor3Dialog::DrawAll(flagsMod, g);
    // The labels stand in the dialog's own space, where its container has already placed us.
    if (!FONT_DIALOG_SMALL_TEXT || mOpenCurve.GetValue() <= 0) return;
    g->PushState();
    g->SetFont(FONT_DIALOG_SMALL_TEXT);
    g->SetColor(Color(0, 0, 0));
    const int left = mContentInsets.mLeft;
    g->WriteString(L"Music", left, ScaleForArtRes(TWEAK_INT(26, 165)), -1, -1);
    g->WriteString(L"Sound", left, ScaleForArtRes(TWEAK_INT(27, 225)), -1, -1);
    g->WriteString(L"Voices", left, ScaleForArtRes(TWEAK_INT(28, 285)), -1, -1);
    const int resX = ScaleForArtRes(TWEAK_INT(29, 500));
    g->WriteString(L"Resolution", resX + ScaleForArtRes(TWEAK_INT(31, 125)),
                   ScaleForArtRes(TWEAK_INT(30, 355)), -1, 0);
    int y = ScaleForArtRes(355) + ScaleForArtRes(TWEAK_INT(32, 55));
    g->WriteString(L"Normal (800x600)", resX, y, -1, -1);
    y += ScaleForArtRes(TWEAK_INT(33, 50));
    g->WriteString(L"High (1024x768)", resX, y, -1, -1);
    y += ScaleForArtRes(TWEAK_INT(34, 50));
    g->WriteString(L"Ultra (1920x1200)", resX, y, -1, -1);
    const int boxLabelX = ScaleForArtRes(TWEAK_INT(35, 150));
    y = ScaleForArtRes(TWEAK_INT(36, 410));
    g->WriteString(L"3D Acceleration", boxLabelX, y, -1, -1);
    y += ScaleForArtRes(TWEAK_INT(37, 50));
    g->WriteString(L"Fullscreen", boxLabelX, y, -1, -1);
    y += ScaleForArtRes(TWEAK_INT(38, 50));
    g->WriteString(L"Custom Cursors", boxLabelX, y, -1, -1);
    g->PopState();
}

void OptionsDialog::KeyDown(int key) {
    if (key == 27) {
        ButtonDepress(kBackId);
        return;
    }
    Quor3Dialog::KeyDown(key);
}

void OptionsDialog::ButtonDepress(int id) {
    if (mClosing) return;
    Quor3Dialog::ButtonDepress(id);
    if (id == kBackId) {
        BeginClose();
    } else if (id == kMainMenuId) {
        Board* board = gQuor3App ? gQuor3App->mBoard : nullptr;
        if (!board) return;
        board->BackToMenu();
        BeginClose();
    }
}

void OptionsDialog::SliderValueChanged(int id, double value) {
    if (!gQuor3App) return;
    if (id == kMusicId) {
        gQuor3App->SetMusicVolume(value);
    } else if (id == kSoundId) {
        gQuor3App->SetSfxVolume(value);
    } else if (id == kVoiceId) {
        gQuor3App->mVoiceVolume = value;
        if (gQuor3App->mSoundManager) gQuor3App->mSoundManager->SetGroupVolume(1, value);
    }
}

void OptionsDialog::SliderReleased(int id, double) {
    if (!gQuor3App) return;
    if (id == kSoundId) gQuor3App->PlaySoundEffect(SOUND_COMBO_2, 0, 1.0, 0);
    if (id == kVoiceId) gQuor3App->PlayVoice(SOUND_VOICE_GO, 1.0, -2);
}

void OptionsDialog::Notice(const std::wstring& header, const std::wstring& text, const std::wstring& footer) {
    if (gSorvanAppBase)
        gSorvanAppBase->ShowDialog(kMessageDialog, true, Text(header), Text(text), Text(footer),
                                   BUTTONS_FOOTER);
}

void OptionsDialog::Question(const std::wstring& header, const std::wstring& text) {
    if (gSorvanAppBase)
        gSorvanAppBase->ShowDialog(kOptionQuestionDialog, true, Text(header), Text(text), L"",
                                   BUTTONS_YES_NO);
}

void OptionsDialog::ResetResolutionBoxes() {
    const int art = GetArtRes();
    const bool threeD = accelerationBox->mChecked;
    normalResBox->SetChecked(art == 600 || !threeD, false);
    highResBox->SetChecked(art == 768 && threeD, false);
    ultraResBox->SetChecked(art == 1200 && threeD, false);
}

void OptionsDialog::CheckboxChecked(int id, bool checked) {
    SorvanAppBase* app = gSorvanAppBase;
    if (!app) return;
    const bool isResolution = id == kNormalResId || id == kHighResId || id == kUltraResId;
    if (!applying) {
        if (id == kFullscreenId) {
            if (!checked && app->mForceFullscreen) {
                Notice(L"No Windowed Mode",
                       L"Windowed mode is only available if your desktop is running in either 16 bit or 32 "
                       L"bit color "
                       L"mode at greater than 800x600 resolution, which it is not.",
                       L"OK");
                fullscreenBox->SetChecked(true, false);
                return;
            }
            ApplySettings();
            return;
        }
        if (id == kAccelerationId && !checked) {
            if (app->Is3DAccelerated() && app->Is3DAccelerationRecommended()) {
                accelerationBox->SetChecked(true, false);
                pendingBox = accelerationBox;
                if (AppDialog* question = app->ShowDialog(
                        24, true, Text(L"Disable Acceleration?"),
                        Text(L"Disabling 3D acceleration is not recommended and may decrease "
                             L"performance.\n\nDisable it anyway?\nThis will cause the game to restart."),
                        L"", BUTTONS_YES_NO)) {
                    auto* dialog = dynamic_cast<Dialog*>(question->GetDialogWidget());
                    if (dialog) {
                        const int w = ScaleForArtRes(TWEAK_INT(39, 900));
                        dialog->Resize(
                            ScaleForArtRes(TWEAK_INT(40, 800)) - ScaleForArtRes(TWEAK_INT(41, 450)),
                            ScaleForArtRes(TWEAK_INT(42, 1200)) / 5, w, dialog->GetPreferredHeight(w));
                    }
                }
            }
            ApplySettings();
            return;
        }
        if (id == kAccelerationId && checked) {
            if (!app->Is3DAccelerationSupported()) {
                accelerationBox->SetChecked(false, false);
                Notice(L"Not Supported",
                       L"3D acceleration cannot be enabled on this computer.\n\nYour video card does not "
                       L"meet the "
                       L"minimum requirements for this game.",
                       L"OK");
                return;
            }
            if (app->Is3DAccelerationRecommended() && app->Is3DAccelerated()) {
                ApplySettings();
                return;
            }
            accelerationBox->SetChecked(false, false);
            pendingBox = accelerationBox;
            Question(L"Warning", app->Is3DAccelerationRecommended()
                                     ? L"Enabling 3D acceleration will cause the game to restart."
                                     : L"Your video card may not properly support this feature, potentially "
                                       L"due to outdated graphics "
                                       L"drivers.\n\nIf you experience slower performance or graphical "
                                       L"problems, please disable 3D "
                                       L"acceleration or update your drivers.\n\nAre you sure you want to "
                                       L"enable 3D acceleration?  "
                                       L"This will cause the game to restart.");
            ApplySettings();
            return;
        }
        if (isResolution && checked) {
            const int art = GetArtRes();
            if (!accelerationBox->mChecked && id != kNormalResId) {
                Notice(L"Resolution Error",
                       L"3D acceleration must be enabled to switch to a higher resolution.", L"CANCEL");
                ResetResolutionBoxes();
                return;
            }
            if ((id == kNormalResId && art > 600) || (id == kHighResId && art > 768)) {
                Question(L"Lower Resolution?",
                         L"Switching to a lower resolution mode will reduce the graphics quality of "
                         L"the game.\n\nEnable it anyway?\nThis will cause a game restart.");
                pendingBox = id == kNormalResId ? normalResBox : highResBox;
                ResetResolutionBoxes();
                return;
            }
            if ((id == kHighResId && art < 768) || (id == kUltraResId && art < 1200)) {
                ICfgMachine* machine = app->mCfgMachine ? app->mCfgMachine->Machine() : nullptr;
                CfgValue answer;
                if (machine &&
                    machine->MachineCallFunction(
                        id == kHighResId ? "IsHighResSupported" : "IsUltraResSupported", &answer) &&
                    !answer.ToBool()) {
                    Notice(L"Not Supported",
                           L"This resolution cannot be enabled on this computer, your video card does not "
                           L"meet the "
                           L"requirements.",
                           L"OK");
                    ResetResolutionBoxes();
                    return;
                }
                Question(L"Higher Resolution?",
                         L"Switching to a higher resolution mode will reduce the performance of "
                         L"the game.\n\nEnable it anyway?\nThis will cause a game restart.");
                pendingBox = id == kHighResId ? highResBox : ultraResBox;
                ResetResolutionBoxes();
                return;
            }
        }
    }
    if (isResolution) {
        for (Checkbox* box : {normalResBox, highResBox, ultraResBox})
            box->SetChecked(box->mId == id, false);
    }
    ApplySettings();
}

void OptionsDialog::ConfirmPending() {
    if (!pendingBox) return;
    Checkbox* box = pendingBox;
    pendingBox = nullptr;
    applying = true;
    box->SetChecked(!box->mChecked, true);
    applying = false;
}

void OptionsDialog::Restart() {
    if (!gQuor3App) return;
    gQuor3App->mRestart = true;
    gQuor3App->Shutdown();
}

void OptionsDialog::ApplySettings() {
    if (!gQuor3App) return;
    Quor3App* app = gQuor3App;
    const bool wantFullscreen = fullscreenBox->mChecked, want3D = accelerationBox->mChecked,
               wantCustomCursors = customCursorsBox->mChecked;
    if (want3D != app->Is3DAccelerated()) {
        if (want3D) {
            app->RegistryEraseValue(L"Is3D");
            if (app->mDDInterface) app->mDDInterface->mFullscreenBits = 32;
            app->RegistryWriteInteger("FullscreenBits", 32);
            if (!app->Is3DAccelerationRecommended()) {
                app->mUserChanged3DSetting = true;
                app->mArtResChanged = true;
            }
        } else {
            app->RegistryWriteBoolean("Is3D", false);
        }
        Restart();
        return;
    }
    if (app->mIsWindowed != !wantFullscreen) {
        app->SwitchScreenMode(!wantFullscreen, app->Is3DAccelerated(), false);
        if (app->mWidgetManager) {
            app->mWidgetManager->ReleaseMouseCapture();
            app->mWidgetManager->mDownButtons = 0;
        }
        fullscreenBox->mIsDown = fullscreenBox->mIsOver = false;
        app->SetFocusState();
    }
    app->EnableCustomCursors(wantCustomCursors);
    const int wanted = normalResBox->mChecked ? 600 : highResBox->mChecked ? 768 : 1200;
    if (wanted != app->mArtRes) {
        app->mArtRes = wanted;
        app->mArtResChanged = true;
        Restart();
    }
}

} // namespace Sorvan
