// Differential archives are loaded from the downloaded file; the input is the
// part after the fixed header, so that the fuzzer spends its time in the body.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"

namespace {

const std::string& ScratchFile()
{
  static std::string path = [] {
    char name[] = "/dev/shm/novaloft-fuzz-archive-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
      close(fd);
    std::atexit([] { unlink(ScratchFile().c_str()); });
    return std::string(name);
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool limited = [] {
    DiffArchive::Archive::SetInflateLimit(64 << 20);
    return true;
  }();
  (void)limited;
  std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
  if (!file)
    return 0;
  static const uint8_t kHeader[12] = {'D', 'I', 'F', 'F', 'A', 'R', 'C', 'H', 0, 0, 0, 0};
  std::fwrite(kHeader, 1, 12, file);
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  DiffArchive::Archive archive;
  archive.Load(SorvanCommon::Utf8ToUtf16(ScratchFile()));
  return 0;
}
