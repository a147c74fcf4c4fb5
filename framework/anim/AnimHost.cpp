#include "framework/anim/AnimHost.h"

#include "framework/anim/AnimEffectSource.h"
#include "framework/core/DebugOutput.h"
#include "framework/graphics/FontHost.h"
#include "framework/resources/Buffer.h"
#include "framework/resources/PakInterface.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<AnimHost*> gAnimHost{nullptr};
std::atomic<AnimEffectSource*> gAnimEffectSource{nullptr};

bool ReadThroughPak(const std::string& path, Buffer* buffer) {
    buffer->Clear();
    std::vector<uint8_t> bytes;
    if (!PakReadWholeFile(path, &bytes)) return false;
    buffer->SetData(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

SharedImageStore& FallbackStore() {
    static SharedImageStore store;
    return store;
}
} // namespace

SharedImageRef AnimHost::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                        bool commitBits) {
    if (GetFontHost()) return GetFontHost()->GetSharedImage(name, variant, isNew, commitBits);
    return FallbackStore().GetSharedImage(name, variant, isNew, commitBits);
}

bool AnimHost::ReadBufferFromFile(const std::string& path, Buffer* buffer, bool) {
    return ReadThroughPak(path, buffer);
}

void AnimHost::ShowFatalError(const std::string& text) {
    OutputDebugText(text + "\n");
}

void SetAnimHost(AnimHost* host) {
    gAnimHost = host;
    SetCurveHost(host);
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
    if (GetFontHost()) return GetFontHost()->GetSharedImage(name, variant, isNew, commitBits);
    return FallbackStore().GetSharedImage(name, variant, isNew, commitBits);
}

int GetAnimFrameTime() {
    AnimHost* host = gAnimHost;
    return host ? host->GetFrameTime() : 10;
}

bool AnimUpdatesInFractions() {
    AnimHost* host = gAnimHost;
    return host && host->UpdatesInFractions();
}

// Animation files are content, read live as font descriptors are: the loading thread reads them at
// whatever update the loading has reached, so a demo could not replay them in step.
bool ReadAnimFile(const std::string& path, Buffer* buffer) {
    if (AnimHost* host = gAnimHost) return host->ReadBufferFromFile(path, buffer, true);
    return ReadThroughPak(path, buffer);
}

bool ShowAnimFatalError(const std::string& text) {
    AnimHost* host = gAnimHost;
    if (!host) {
        OutputDebugText(text + "\n");
        return false;
    }
    host->ShowFatalError(text);
    return true;
}

void SetAnimEffectSource(AnimEffectSource* source) {
    gAnimEffectSource = source;
}

AnimEffectSource* GetAnimEffectSource() {
    return gAnimEffectSource;
}

} // namespace Sorvan
