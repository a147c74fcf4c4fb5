#include "platform/os/MappedFile.h"

#include "platform/os/FileSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Sorvan::Platform {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0)),
      mOpen(std::exchange(other.mOpen, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
        mOpen = std::exchange(other.mOpen, false);
    }
    return *this;
}

bool MappedFile::Open(const std::string& diskPath) {
    Close();
    int fd = OpenRegularFile(diskPath);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        mData = static_cast<const uint8_t*>(p);
    }
    ::close(fd); // the mapping keeps the file
    mSize = size;
    mOpen = true;
    return true;
}

void MappedFile::Close() {
    if (mData) ::munmap(const_cast<uint8_t*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}

} // namespace Sorvan::Platform
