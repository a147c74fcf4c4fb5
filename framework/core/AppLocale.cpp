#include "framework/core/AppLocale.h"

#include "framework/core/StringUtil.h"

namespace Sorvan {

void SetAppLocale(const std::wstring& name) {
    SelectDigitGrouping(TextToString(name));
}

} // namespace Sorvan
