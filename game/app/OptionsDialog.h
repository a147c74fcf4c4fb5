#pragma once
#include "framework/widget/CheckboxListener.h"
#include "framework/widget/SliderListener.h"
#include "game/app/Quor3Dialog.h"

namespace Sorvan {

class Checkbox;
class Slider;

// The settings dialog (id 21): three volume sliders, the art resolution as three exclusive boxes,
// and "3D Acceleration", "Fullscreen" and "Custom Cursors". Volumes, full screen and cursors apply at
// once; a change of 3-D or of the resolution is confirmed by the player and restarts the game.
// Opened from a game it is modal and has "BACK" and "MAIN MENU".
class OptionsDialog : public Quor3Dialog, public SliderListener, public CheckboxListener {
public:
    enum { kBackId = 0, kMainMenuId = 1 };
    enum { kMusicId = 0, kSoundId = 1, kVoiceId = 2 };
    enum {
        kAccelerationId = 4,
        kFullscreenId = 5,
        kCustomCursorsId = 6,
        kNormalResId = 7,
        kHighResId = 8,
        kUltraResId = 9
    };

    explicit OptionsDialog(bool inGame);
    ~OptionsDialog() override;

    void Update() override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void KeyDown(int key) override;
    void ButtonDepress(int id) override;
    void SliderValueChanged(int id, double value) override;
    void SliderReleased(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;

    // The player said yes to the pending question: the pending box changes as confirmed.
    virtual void ConfirmPending();
    // Brings the application in line with the boxes.
    virtual void ApplySettings();
    // The controls take the application's current values.
    void SyncControls();

    bool mInGame;
    Slider* musicSlider = nullptr;
    Slider* soundSlider = nullptr;
    Slider* voiceSlider = nullptr;
    Checkbox* normalResBox = nullptr;
    Checkbox* highResBox = nullptr;
    Checkbox* ultraResBox = nullptr;
    Checkbox* accelerationBox = nullptr;
    Checkbox* fullscreenBox = nullptr;
    Checkbox* customCursorsBox = nullptr;
    bool applying = false;
    Checkbox* pendingBox = nullptr;

private:
    void ResetResolutionBoxes();
    void Notice(const std::wstring& header, const std::wstring& text, const std::wstring& footer);
    void Question(const std::wstring& header, const std::wstring& text);
    void Restart();
};

} // namespace Sorvan
