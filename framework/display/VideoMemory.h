#pragma once

namespace Sorvan {

// The video memory of the display in MB, rounded up, with the desktop's own image counted in; 0 when
// it cannot be measured.
int GetVideoMemorySizeMB();

} // namespace Sorvan
