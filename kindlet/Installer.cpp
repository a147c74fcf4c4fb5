#include "kindlet/Installer.h"

#include "platform/text/Utf16.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace Kindlet {

SpawnInstallerRunner::SpawnInstallerRunner(std::string expectedSha256)
    : mExpectedSha256(std::move(expectedSha256)) {
    for (char& c : mExpectedSha256)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

std::string Sha256HexOfFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        EVP_DigestUpdate(ctx.get(), buf, n);
    if (std::ferror(f)) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &len);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

bool SpawnInstallerRunner::RunAndWait(const std::wstring& widePath) {
    std::string path = Sorvan::Platform::Utf16ToUtf8(widePath);
    // A relative name would be looked up from wherever the tool was started,
    // which lets a planted file run in the installer's place.
    if (path.empty() || path[0] != '/') return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!mExpectedSha256.empty() && Sha256HexOfFile(path) != mExpectedSha256) return false;
    char* argv[] = {path.data(), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true; // its own result is not examined
}

} // namespace Kindlet
