#pragma once
#include <string>

namespace Sorvan::Platform {

// Base64 in the standard alphabet ("+" and "/") with "=" padding.
std::string Base64Encode(const std::string& bytes);
// Strict: whole groups of four characters, "=" only as the padding of the last group. False, with
// bytes empty, on anything else.
bool Base64Decode(const std::string& text, std::string& bytes);

} // namespace Sorvan::Platform
