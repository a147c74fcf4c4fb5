#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan::Platform {

// A whole file mapped read-only into memory. An empty file maps to no bytes
// (Data() null, Size() 0) and still counts as open.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    bool Open(const std::string& diskPath);
    void Close();
    bool IsOpen() const { return mOpen; }
    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mOpen = false;
};

} // namespace Sorvan::Platform
