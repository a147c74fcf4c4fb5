#pragma once
#include "framework/core/Ratio.h"

#include <string>

namespace Sorvan {

class CriticalSection;
class D3DObjectListener;
class MemoryImage;
class RTPool;

// The application's choices the display reads when it starts and presents.
struct DisplaySettings {
    int mWidth = 640, mHeight = 480;
    bool mIsWideWindow = false;
    bool mWaitForVSync = false; // wait for the vertical blank before presenting
    bool mSoftVSyncWait = true; // that wait is done in software
    bool mNoDefer = false;      // a popup is up: present at once
    bool mNoVSyncFlip = true;   // a full-screen page flip does not wait for the vertical blank
    bool mTabletPC = false;
    bool mNoD3D9 = false;
    bool mEnforceAspectRatio = false;
    Ratio mWindowAspect{4, 3};
    Ratio mDisplayAspect{4, 3}; // the narrowest aspect allowed
    Ratio mWideAspect{16, 10};  // the widest aspect allowed
    // The 3-D capability test: asked for (auto: its result may switch 3-D on), and its video memory, MB.
    bool mAuto3D = false, mTest3D = false;
    int mMinVidMemory = 6, mRecVidMemory = 14;
};

// What the display needs of the application that owns it: its settings, the
// pointer's presence, the set of memory images, and two flags it raises.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual DisplaySettings GetDisplaySettings() = 0;
    virtual bool IsMouseIn() = 0;
    // The refresh rate cannot be trusted for timing.
    virtual void SetVSyncBroken() = 0;
    // The device presents the cursor: the next frame must be presented.
    virtual void SetCustomCursorDirty() = 0;
    virtual D3DObjectListener* GetD3DObjectListener() = 0;
    // The lock the application holds while it decodes a picture and makes its image, or null. That image
    // joins the display's sets under the display's lock, so this lock comes first: the display takes it
    // before its own wherever it may load a picture (LoadingLock).
    virtual CriticalSection* GetImageLoadLock() { return nullptr; }
    // The resource manager's lock, or null. A 3-D object's texture named "name|id" is the picture of the
    // manager's record "id", fetched under that lock, and the manager's loaders take the image-load lock
    // inside it: so it comes before the image-load lock wherever the display may load a picture.
    virtual CriticalSection* GetResourceManagerLock() { return nullptr; }
    // Called from any thread; the host takes its own lock.
    virtual void AddMemoryImage(MemoryImage* image) = 0;
    virtual void RemoveMemoryImage(MemoryImage* image) = 0;
    // The application's render-target pool, made on first use.
    virtual RTPool* GetRTPool() = 0;

    // What a 3-D device asks of the application while it starts. The defaults answer as an application
    // without a configuration script: nothing is published and every question is left unanswered.
    virtual bool HasConfigScript() { return false; }
    virtual void SetIntegerProperty(const std::string&, int) {}
    virtual void SetDoubleProperty(const std::string&, double) {}
    virtual void SetStringProperty(const std::string&, const std::wstring&) {}
    virtual void SetBooleanProperty(const std::string&, bool) {}
    // Runs the script function into *value; false when the script has no such function.
    virtual bool CallScriptBool(const std::string&, bool*) { return false; }
    // Runs the script function for its effects alone.
    virtual void CallScriptFunction(const std::string&) {}
    virtual std::string GetProductVersion(const std::string&) { return std::string(); }
    virtual bool IsVSyncOff() { return false; }
    virtual bool IsMinimized() { return false; }
    // Bits per pixel of the desktop; 0 when it cannot be read.
    virtual int GetDesktopBitsPerPixel() { return 32; }

    // Render effects: the compatibility script's string properties that redirect a technique (false when
    // the property does not exist).
    virtual bool GetStringProperty(const std::string&, std::wstring*) { return false; }

    // The 3-D capability test: the application's registry key (empty: results are not stored), demo
    // playback and its synchronised values, the stored "Is3D", the player's choice of 3-D against the
    // test's advice, and the news of a new result.
    virtual std::string GetRegistryKeyName() { return std::string(); }
    virtual bool IsPlayingDemo() { return false; }
    virtual void DemoSyncString(std::string*) {}
    virtual void DemoSyncBool(bool*) {}
    virtual bool RegistryReadBoolean(const std::string&, bool*) { return false; }
    virtual bool Is3DChosenAgainstAdvice() { return false; }
    virtual void D3DTestDone() {}
};

} // namespace Sorvan
