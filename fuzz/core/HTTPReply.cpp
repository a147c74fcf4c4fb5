// An HTTP reply of outside bytes, fed to the reply parser in pieces whose sizes the input's first
// byte chooses, then closed: the result and the body must not depend on where the pieces end, and a
// finished body must stay within the limit.
#include "framework/core/HTTPReplyParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int result;
    std::string content;
};

Outcome Parse(const uint8_t* data, size_t size, size_t piece, uint64_t limit) {
    Sorvan::HTTPReplyParser parser(limit);
    int result = Sorvan::HTTP_RESULT_BUSY;
    for (size_t at = 0; at < size && result == Sorvan::HTTP_RESULT_BUSY; at += piece)
        result = parser.Feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    if (result == Sorvan::HTTP_RESULT_BUSY) result = parser.Close();
    if (result == Sorvan::HTTP_RESULT_DONE && parser.Content().size() > limit) std::abort();
    return {result, parser.Content()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const uint64_t limit = (data[0] & 0x80) ? 64 : 1 << 20;
    Outcome whole = Parse(data + 1, size - 1, size, limit);
    Outcome pieces = Parse(data + 1, size - 1, piece, limit);
    if (whole.result != pieces.result) std::abort();
    if (whole.result == Sorvan::HTTP_RESULT_DONE && whole.content != pieces.content) std::abort();
    return 0;
}
