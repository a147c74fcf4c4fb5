#include "framework/anim/AnimHost.h"

#include "framework/graphics/FontHost.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<AnimHost*> gAnimHost{nullptr};

SharedImageStore& FallbackStore() {
    static SharedImageStore store;
    return store;
}
} // namespace

SharedImageRef AnimHost::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                        bool commitBits) {
    if (gFontHost) return gFontHost->GetSharedImage(name, variant, isNew, commitBits);
    return FallbackStore().GetSharedImage(name, variant, isNew, commitBits);
}

void SetAnimHost(AnimHost* host) {
    gAnimHost = host;
}

AnimHost* GetAnimHost() {
    return gAnimHost;
}

int GetAnimUpdateCount() {
    AnimHost* host = gAnimHost;
    return host ? host->GetUpdateCount() : 0;
}

SharedImageRef GetAnimSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits) {
    if (AnimHost* host = gAnimHost) return host->GetSharedImage(name, variant, isNew, commitBits);
    if (gFontHost) return gFontHost->GetSharedImage(name, variant, isNew, commitBits);
    return FallbackStore().GetSharedImage(name, variant, isNew, commitBits);
}

} // namespace Sorvan
