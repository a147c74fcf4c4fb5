// Application services around cursor images and the clipboard.
#include "framework/app/SorvanAppBase.h"
#include "framework/core/StringUtil.h"

#include "platform/window/Clipboard.h"

namespace Sorvan {

namespace {

// Narrow text is Latin-1 here; the desktop clipboard speaks UTF-8.
std::string UTF8ToLatin1(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        uint32_t cp = c;
        if (len > 1) {
            if (i + len > s.size()) {
                out += '?';
                break;
            }
            cp = c & (0x3F >> (len - 1));
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                ok = ok && (cc & 0xC0) == 0x80;
                cp = (cp << 6) | (cc & 0x3F);
            }
            if (!ok) {
                cp = '?';
                len = 1;
            }
        } else if (c >= 0x80) {
            cp = '?';
        }
        out += cp < 0x100 ? char(cp) : '?';
        i += len;
    }
    return out;
}

} // namespace

void SorvanAppBase::SetCursorImage(int kind, Image* image) {
    if (kind < 0 || kind >= 13) return;
    mCursorImages[kind] = image;
    RefreshCursor();
}

void SorvanAppBase::EnableCustomCursors(bool enabled) {
    mCustomCursorsEnabled = enabled;
    RefreshCursor();
}

void SorvanAppBase::CopyToClipboard(const std::string& text) {
    if (mPlayingDemo) return;
    SetClipboardUTF8(WStringToUTF8(StringToWString(text)));
}

std::string SorvanAppBase::GetClipboardText() {
    std::string text;
    if (!mPlayingDemo) {
        std::string utf8;
        if (GetClipboardUTF8(utf8)) text = UTF8ToLatin1(utf8);
    }
    // Recorded into a demo, and replaced by the recorded text during playback.
    DemoSyncString(&text);
    return text;
}

} // namespace Sorvan
