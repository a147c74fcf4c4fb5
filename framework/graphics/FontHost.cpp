#include "framework/graphics/FontHost.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/resources/PakInterface.h"
#include "platform/os/FileSystem.h"

namespace Sorvan {

namespace {
FontHost* gFontHost = nullptr;
}

void SetFontHost(FontHost* host) {
    gFontHost = host;
}
FontHost* GetFontHost() {
    return gFontHost;
}

void FontHost::ShowFatalErrorW(const std::wstring& text) {
    OutputDebugTextW(text + L"\n");
}

bool FontHost::ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool) {
    return PakReadWholeFile(path, out);
}

bool FontHost::WriteBytesToFile(const std::string& path, const void* data, size_t size) {
    return Platform::WriteFileAtomically(GetDiskPath(path), data, size);
}

void FontHost::AddLiveFont(ImageFont* font) {
    std::lock_guard<std::recursive_mutex> lock(mFontSetLock);
    mLiveFonts.insert(font);
}

void FontHost::RemoveLiveFont(ImageFont* font) {
    std::lock_guard<std::recursive_mutex> lock(mFontSetLock);
    mLiveFonts.erase(font);
}

std::set<ImageFont*> FontHost::GetLiveFonts() {
    std::lock_guard<std::recursive_mutex> lock(mFontSetLock);
    return mLiveFonts;
}

} // namespace Sorvan
