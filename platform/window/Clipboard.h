#pragma once
// The desktop clipboard for plain text. Text crosses in UTF-8; when no video
// session is running (headless tests) a clipboard inside the process stands in.
#include <string>

namespace Sorvan {

bool SetClipboardUTF8(const std::string& text);
// False when the clipboard holds no text.
bool GetClipboardUTF8(std::string& text);

} // namespace Sorvan
