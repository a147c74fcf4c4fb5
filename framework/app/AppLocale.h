#pragma once

#include <string>

// The program's own locale for number formatting. Its grouping data is built
// in, so results never depend on the locales installed on the machine.
namespace Sorvan {

struct AppLocaleGrouping {
    std::wstring name;            // the locale name in use
    wchar_t thousandsSeparator;   // 0 when digits are not grouped
    int groupSize;                // digits per group, 0 for none
};

// Names are Windows-style ("German_Germany") or POSIX-style ("de_DE.UTF-8");
// a name that is not known gives "English_United States".
void SetAppLocale(const std::wstring& name);
AppLocaleGrouping GetAppLocaleGrouping();

} // namespace Sorvan
