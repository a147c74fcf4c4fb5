#include "framework/sound/SoundHost.h"

#include "platform/window/MessageBox.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<SoundHost*> gHost{nullptr};
}

void SetSoundHost(SoundHost* host) {
    gHost = host;
}

SoundHost* GetSoundHost() {
    return gHost;
}

int ShowSoundMessageBox(const std::wstring& text, const std::wstring& caption, int type) {
    if (SoundHost* host = gHost) return host->ShowMessageBoxW(text, caption, type);
    return ShowSystemMessageBox(MessageBoxRequest{nullptr, text, caption, static_cast<uint32_t>(type)});
}

} // namespace Sorvan
