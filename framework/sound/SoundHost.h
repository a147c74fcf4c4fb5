#pragma once
#include <string>

namespace Sorvan {

// What sound and music need of the running application: its message boxes (owned by its window,
// with the display out of the way). The application installs itself with SetSoundHost; without a
// host the boxes are shown with no owner.
class SoundHost {
public:
    virtual ~SoundHost() = default;
    virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, int type) = 0;
};

void SetSoundHost(SoundHost* host);
SoundHost* GetSoundHost();

// Through the host, or an ownerless system box.
int ShowSoundMessageBox(const std::wstring& text, const std::wstring& caption, int type);

} // namespace Sorvan
