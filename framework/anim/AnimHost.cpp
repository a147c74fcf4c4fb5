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
    PakFileHandle* file = PakFOpen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = PakFSeek(file, 0, SEEK_END) == 0;
    int size = ok ? PakFTell(file) : -1;
    ok = ok && size >= 0 && PakFSeek(file, 0, SEEK_SET) == 0;
    if (ok && size > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        ok = PakFRead(bytes.data(), 1, size, file) == static_cast<size_t>(size);
        if (ok) buffer->SetData(bytes.data(), size);
    }
    PakFClose(file);
    return ok;
}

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

bool AnimHost::ReadBufferFromFile(const std::string& path, Buffer* buffer, bool) {
    return ReadThroughPak(path, buffer);
}

void AnimHost::ShowFatalError(const std::string& text) {
    OutputDebugText(text + "\n");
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

int GetAnimFrameTime() {
    AnimHost* host = gAnimHost;
    return host ? host->GetFrameTime() : 10;
}

bool AnimUpdatesInFractions() {
    AnimHost* host = gAnimHost;
    return host && host->UpdatesInFractions();
}

bool ReadAnimFile(const std::string& path, Buffer* buffer) {
    if (AnimHost* host = gAnimHost) return host->ReadBufferFromFile(path, buffer, false);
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
