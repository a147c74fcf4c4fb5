// Screencast frames: base64 text of a PNG file, decoded into pixels.
#include "webkin/DevToolsProtocol.h"
#include "webkin/FrameDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Webkin::DecodedFrame frame;
    if (Webkin::DecodePng(bytes, frame)) {
        if (frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) std::abort();
        Webkin::Unpremultiply(frame);
    }
    Webkin::DecodeFrame(bytes, frame);
    Webkin::DecodeFrame(Webkin::Base64Encode(bytes), frame);
    return 0;
}
