#pragma once
#include "framework/curves/CurveHost.h"
#include "framework/graphics/SharedImage.h"

#include <string>
#include <vector>

namespace Sorvan {

class Buffer;
class PIEffect;
class QivAnim;

// What particle effects and animations need of the running application besides the update counter
// they share with curves (CurveHost): its sets of live effects and animations (kept under the application
// lock), the switch that skips registering effects with the resource-cache service, shared images, the frame
// time, file reads and the fatal-error box. The application implements it and installs itself with
// SetAnimHost; tests install a host of their own. Without a host the update count is 0, live objects are not
// tracked, effects register with the cache, shared images come from the font host or, when there is none
// either, from a store of the anim component's own, an update lasts 10 ms, files are read through the pak
// layer and fatal errors go to the debug output.
class AnimHost : public CurveHost {
public:
    // Called by every PIEffect constructor and by its destructor.
    virtual void AddLiveEffect(PIEffect* effect) { (void)effect; }
    virtual void RemoveLiveEffect(PIEffect* effect) { (void)effect; }
    // False skips PIEffect::RegisterWithCache after a load.
    virtual bool RegisterEffectsWithCache() { return true; }
    virtual SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits);
    // Milliseconds per update; animations advance their timelines by it.
    virtual int GetFrameTime() { return 10; }
    // True while the widget tree is also updated in fractions between whole updates.
    virtual bool UpdatesInFractions() { return false; }
    // Called by every QivAnim constructor and by its destructor, possibly on the loading thread.
    virtual void AddLiveAnim(QivAnim* anim) { (void)anim; }
    virtual void RemoveLiveAnim(QivAnim* anim) { (void)anim; }
    // The whole file through the pak layer (recorded in demos by the application); false when unreadable.
    virtual bool ReadBufferFromFile(const std::string& path, Buffer* buffer, bool liveOnly = false);
    // A modal error box after which the program goes on.
    virtual void ShowFatalError(const std::string& text);
};

// Installs the host for curves too (SetCurveHost).
void SetAnimHost(AnimHost* host);
AnimHost* GetAnimHost();

// The host's update count, 0 without a host.
int GetAnimUpdateCount();
// The host's shared image, or the fallback described above.
SharedImageRef GetAnimSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits);

int GetAnimFrameTime();
bool AnimUpdatesInFractions();
bool ReadAnimFile(const std::string& path, Buffer* buffer);
// True when a host took the error; without one the text goes to the debug output only.
bool ShowAnimFatalError(const std::string& text);

// A host for tests and tools: an update count that its owner sets, installed for its lifetime.
class SimpleAnimHost : public AnimHost {
public:
    SimpleAnimHost() : mPrevious(GetAnimHost()) { SetAnimHost(this); }
    ~SimpleAnimHost() override { SetAnimHost(mPrevious); }
    SimpleAnimHost(const SimpleAnimHost&) = delete;
    SimpleAnimHost& operator=(const SimpleAnimHost&) = delete;

    int GetUpdateCount() override { return mUpdateCount; }
    bool RegisterEffectsWithCache() override { return mRegisterWithCache; }
    int GetFrameTime() override { return mFrameTime; }
    bool UpdatesInFractions() override { return mUpdatesInFractions; }
    void ShowFatalError(const std::string& text) override { mFatalErrors.push_back(text); }

    int mUpdateCount = 0;
    bool mRegisterWithCache = true;
    int mFrameTime = 10;
    bool mUpdatesInFractions = false;
    std::vector<std::string> mFatalErrors;

private:
    AnimHost* mPrevious;
};

} // namespace Sorvan
