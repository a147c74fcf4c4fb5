#pragma once

#include <string>

namespace Sorvan {

// Sets the program locale that number formatting (FormatThousands) follows.
// Its grouping comes from built-in data, so results never depend on the
// locales installed on the machine; a name that is not known gives
// "English_United States".
void SetAppLocale(const std::wstring& name);

} // namespace Sorvan
