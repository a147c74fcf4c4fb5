#pragma once
#include <string>

namespace Sorvan {

// '&', '"', '<' and '>' as their XML entities, for text inside a quoted attribute.
std::string XMLEncodeString(const std::string& theString);

} // namespace Sorvan
