#pragma once

namespace Sorvan {

// The display's video memory plus the desktop's own pixels, in MB rounded up; 0 when the display
// cannot be asked (callers then assume a small card).
int GetVideoMemorySizeMB();

} // namespace Sorvan
