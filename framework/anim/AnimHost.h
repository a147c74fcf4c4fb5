#pragma once
#include "framework/graphics/SharedImage.h"

#include <string>

namespace Sorvan {

class PIEffect;

// What curves and particle effects need of the running application: its update counter, its set of
// live effects (kept under the application lock), the switch that skips registering effects with the
// resource-cache service, and shared images. The application implements it and installs itself with
// SetAnimHost; tests install a host of their own. Without a host the update count is 0, live effects
// are not tracked, effects register with the cache and shared images come from gFontHost or, when
// there is none either, from a store of the anim component's own.
class AnimHost {
public:
    virtual ~AnimHost() = default;
    // Updates so far, 100 a second; read by time-driven curves, possibly from other threads.
    virtual int GetUpdateCount() = 0;
    // Called by every PIEffect constructor and by its destructor.
    virtual void AddLiveEffect(PIEffect* effect) { (void)effect; }
    virtual void RemoveLiveEffect(PIEffect* effect) { (void)effect; }
    // False skips PIEffect::RegisterWithCache after a load.
    virtual bool RegisterEffectsWithCache() { return true; }
    virtual SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits);
};

void SetAnimHost(AnimHost* host);
AnimHost* GetAnimHost();

// The host's update count, 0 without a host.
int GetAnimUpdateCount();
// The host's shared image, or the fallback described above.
SharedImageRef GetAnimSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits);

// A host for tests and tools: an update count that its owner sets, installed for its lifetime.
class SimpleAnimHost : public AnimHost {
public:
    SimpleAnimHost() : mPrevious(GetAnimHost()) { SetAnimHost(this); }
    ~SimpleAnimHost() override { SetAnimHost(mPrevious); }
    SimpleAnimHost(const SimpleAnimHost&) = delete;
    SimpleAnimHost& operator=(const SimpleAnimHost&) = delete;

    int GetUpdateCount() override { return mUpdateCount; }
    bool RegisterEffectsWithCache() override { return mRegisterWithCache; }

    int mUpdateCount = 0;
    bool mRegisterWithCache = true;

private:
    AnimHost* mPrevious;
};

} // namespace Sorvan
