#include "framework/app/AppLocale.h"

#include "framework/app/StringUtil.h"

namespace Sorvan {

void SetAppLocale(const std::wstring& name) { SelectDigitGrouping(TextToString(name)); }

} // namespace Sorvan
