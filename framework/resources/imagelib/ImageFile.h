#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/resources/PakInterface.h"

namespace Sorvan {
namespace ImageLib {

// An image file opened through the pak layer with the decoder's source
// choice, read through a small buffer; closed with the object.
class ImageFile {
public:
    ImageFile(const std::string& name, int choice) : mHandle(PakFOpen(name.c_str(), "rb", choice)) {}
    ~ImageFile() {
        if (mHandle) PakFClose(mHandle);
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool IsOpen() const { return mHandle != nullptr; }
    PakFileHandle* Handle() const { return mHandle; }

    // Copies up to n bytes; returns how many arrived.
    size_t Read(void* out, size_t n) {
        auto* dst = static_cast<uint8_t*>(out);
        size_t done = 0;
        while (done < n) {
            if (mPos == mLen && !Refill()) break;
            size_t take = std::min(n - done, mLen - mPos);
            std::memcpy(dst + done, mBuffer + mPos, take);
            mPos += take;
            done += take;
        }
        return done;
    }
    bool ReadByte(uint8_t& b) { return Read(&b, 1) == 1; }
    bool ReadU16(uint16_t& v) {
        uint8_t b[2];
        if (Read(b, 2) != 2) return false;
        v = uint16_t(b[0] | b[1] << 8);
        return true;
    }

private:
    bool Refill() {
        mPos = 0;
        mLen = PakFRead(mBuffer, 1, sizeof mBuffer, mHandle);
        return mLen > 0;
    }

    PakFileHandle* mHandle;
    uint8_t mBuffer[4096];
    size_t mPos = 0;
    size_t mLen = 0;
};

} // namespace ImageLib
} // namespace Sorvan
