#include "framework/core/XMLEncode.h"

namespace Sorvan {

std::string XMLEncodeString(const std::string& theString) {
    std::string r;
    r.reserve(theString.size());
    for (char c : theString) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '"':
            r += "&quot;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

} // namespace Sorvan
