#include "novaloft/common/Helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace SorvanCommon {

namespace {

bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool LstatNative(const std::string& path, struct stat& st) {
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool WriteAll(int fd, const void* data, size_t n) {
    auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Copies one regular file, replacing the target through a temporary name in
// its folder so that a reader never sees half a file and a read-only target
// can be replaced.
bool CopyRegularFile(const std::string& from, const std::string& to, unsigned mode, bool durable) {
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        ::close(in);
        return false;
    }
    std::string tmp = to + ".nvtmpXXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    int out = ::mkstemp(name.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    // Not zero-filled: every byte used is read first.
    auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBlock);
    for (;;) {
        ssize_t r = ::read(in, buffer.get(), kCopyBlock);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!WriteAll(out, buffer.get(), size_t(r))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok && ::fchmod(out, mode & 0777) != 0) ok = false;
    if (ok && durable && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    if (ok && ::rename(name.data(), to.c_str()) != 0) ok = false;
    if (!ok) ::unlink(name.data());
    return ok;
}

namespace {

bool CopyTreeNative(const std::string& source, const std::string& target) {
    struct stat st;
    if (!LstatNative(source, st) || !S_ISDIR(st.st_mode)) return false;
    DIR* dir = ::opendir(source.c_str());
    if (!dir) return false;
    ::mkdir(target.c_str(), 0755);
    struct stat tst;
    if (!LstatNative(target, tst) || !S_ISDIR(tst.st_mode)) {
        ::closedir(dir);
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string from = source + "/" + name;
        std::string to = target + "/" + name;
        struct stat est;
        if (!LstatNative(from, est)) {
            ok = false;
            break;
        }
        if (S_ISDIR(est.st_mode)) {
            if (!CopyTreeNative(from, to)) {
                ok = false;
                break;
            }
        } else if (S_ISREG(est.st_mode)) {
            if (!CopyRegularFile(from, to, est.st_mode, false)) {
                ok = false;
                break;
            }
        } else {
            // links, devices, sockets and pipes are refused
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool FileExists(const WString& path) {
    struct stat st;
    return LstatNative(NativePath(path), st);
}

void MakeDirectoryPath(const WString& path) {
    std::string native = NativePath(path);
    if (native.empty()) return;
    for (size_t i = 1; i < native.size(); ++i)
        if (native[i] == '/') ::mkdir(native.substr(0, i).c_str(), 0755);
    ::mkdir(native.c_str(), 0755);
}

bool CopyDirectoryTree(const WString& source, const WString& target) {
    std::string from = NativePath(RemoveTrailingSlash(source));
    std::string to = NativePath(RemoveTrailingSlash(target));
    struct stat st;
    if (from.empty() || to.empty() || !LstatNative(from, st) || !S_ISDIR(st.st_mode)) return false;
    MakeDirectoryPath(target);
    return CopyTreeNative(from, to);
}

WString WStrFormatV(const char16_t* format, va_list args) {
    static const size_t kLongest = 1310720;
    WString out;
    if (!format) return out;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        // Collect the conversion spec as narrow text for snprintf.
        std::string spec = "%";
        ++p;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            spec += char(*p++);
        int width = -1, precision = -1;
        if (*p == u'*') {
            width = va_arg(args, int);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9')
                spec += char(*p++);
        }
        if (*p == u'.') {
            spec += '.';
            ++p;
            if (*p == u'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    spec += char(*p++);
            }
        }
        int longs = 0;
        while (*p == u'l' || *p == u'h') {
            if (*p == u'l') ++longs;
            ++p;
        }
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) {
            spec += '.';
            spec += std::to_string(precision);
        }
        char16_t conv = *p;
        if (!conv) break;
        char buffer[128];
        switch (conv) {
        case u'%':
            out += u'%';
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            std::string s = spec + (longs >= 2 ? "ll" : longs == 1 ? "l" : "") + char(conv);
            if (longs >= 2)
                std::snprintf(buffer, sizeof buffer, s.c_str(), va_arg(args, long long));
            else if (longs == 1)
                std::snprintf(buffer, sizeof buffer, s.c_str(), va_arg(args, long));
            else
                std::snprintf(buffer, sizeof buffer, s.c_str(), va_arg(args, int));
            for (const char* c = buffer; *c; ++c)
                out += char16_t(uint8_t(*c));
            break;
        }
        case u'c':
            out += char16_t(va_arg(args, int));
            break;
        case u's': {
            const char16_t* text = va_arg(args, const char16_t*);
            WString s = text ? WString(text) : WString(u"(null)");
            if (precision >= 0 && size_t(precision) < s.size()) s.resize(size_t(precision));
            int w = 0;
            bool left = spec.find('-') != std::string::npos;
            for (size_t i = 1; i < spec.size() && spec[i] != '.'; ++i)
                if (spec[i] >= '1' && spec[i] <= '9') {
                    w = std::atoi(spec.c_str() + i);
                    break;
                }
            if (width >= 0) w = width;
            WString pad(s.size() < size_t(w) ? size_t(w) - s.size() : 0, u' ');
            out += left ? s + pad : pad + s;
            break;
        }
        default:
            out += u'%';
            out += conv;
            break;
        }
        if (out.size() > kLongest) return WString();
    }
    if (out.size() > kLongest) return WString();
    return out;
}

WString WStrFormat(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    WString out = WStrFormatV(format, args);
    va_end(args);
    return out;
}

WString WStringToUpper(const WString& text) {
    // Only a-z change, as in the "C" locale, so results never depend on the
    // process locale.
    WString out = text;
    for (auto& c : out)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return out;
}

WString StringToWString(const std::string& text) {
    WString out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out += char16_t(c);
    return out;
}

std::string WStringToString(const WString& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out += char(uint8_t(c & 0xFF));
    return out;
}

bool StringToIntW(const WString& text, int& value) {
    value = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == u'-') {
        negative = true;
        i = 1;
    }
    uint32_t v = 0;
    unsigned base = 10;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit >= 0) {
            v = v * base + uint32_t(digit);
        } else if ((c == u'x' || c == u'X') && i == 1 && v == 0 && base == 10) {
            base = 16;
        } else {
            value = 0;
            return false;
        }
    }
    if (negative) v = 0u - v;
    value = int(v);
    return true;
}

WString MakeAbsolutePath(const WString& relative, const WString& base) {
    char16_t sep =
        (relative.find(u'\\') != WString::npos || base.find(u'\\') != WString::npos) ? u'\\' : u'/';
    if (relative.size() > 1 && (relative[1] == u':' || (relative[0] == sep && relative[1] == sep)))
        return relative;
    WString prefix, b = base, rel = relative;
    if (b.size() > 1 && b[1] == u':') {
        prefix = b.substr(0, 2);
        b = b.substr(2);
    } else if (b.size() > 1 && IsSep(b[0]) && IsSep(b[1])) {
        size_t server = b.find(sep, 2);
        if (server != WString::npos) {
            size_t share = b.find(sep, server + 1);
            if (share != WString::npos) {
                prefix = b.substr(0, share);
                b = b.substr(share);
            }
        }
    }
    if (!b.empty() && !IsSep(b.back())) b += sep;
    while (!b.empty()) {
        size_t cut = WString::npos;
        for (size_t i = 0; i < rel.size(); ++i)
            if (IsSep(rel[i])) {
                cut = i;
                break;
            }
        if (cut == WString::npos) break;
        WString component = rel.substr(0, cut);
        rel = rel.substr(cut + 1);
        if (component == u"..") {
            // the last component of b sits between its last two separators
            size_t end = b.size() - 1;
            size_t start = end == 0 ? WString::npos : b.find_last_of(u"\\/", end - 1);
            WString last = start == WString::npos ? b.substr(0, end) : b.substr(start + 1, end - start - 1);
            if (last == u"..") {
                b += u"..";
                b += sep;
            } else {
                b = start == WString::npos ? WString() : b.substr(0, start + 1);
            }
        } else if (component == u".") {
        } else if (component.empty()) {
            b = WString(1, sep);
            break;
        } else {
            b += component;
            b += sep;
            break;
        }
    }
    WString result = prefix + b + rel;
    for (auto& c : result)
        if (IsSep(c)) c = sep;
    return result;
}

WString RemoveTrailingSlash(const WString& path) {
    if (!path.empty() && IsSep(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

WString GetFileDir(const WString& path) {
    size_t cut = path.find_last_of(u"\\/");
    return cut == WString::npos ? WString() : path.substr(0, cut);
}

WString XMLDecodeString(const WString& text) {
    WString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        size_t end;
        if (c != u'&' || (end = text.find(u';', i + 1)) == WString::npos) {
            out += c;
            continue;
        }
        WString name = text.substr(i + 1, end - i - 1);
        i = end;
        if (name == u"lt")
            out += u'<';
        else if (name == u"amp")
            out += u'&';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"quot")
            out += u'"';
        else if (name == u"apos")
            out += u'\'';
        else if (name == u"nbsp")
            out += u' ';
        else if (name == u"cr")
            out += u'\n';
        else if (name.size() > 1 && name[0] == u'#') {
            int value = 0;
            bool ok = name[1] == u'x' ? StringToIntW(u"0x" + name.substr(2), value)
                                      : StringToIntW(name.substr(1), value);
            out += ok ? char16_t(uint32_t(value) & 0xFFFF) : u'&';
        } else {
            out += u'&';
        }
    }
    return out;
}

bool SetBSTR(BSTR* field, const char16_t* text) {
    if (!field) return false;
    if (!*field) {
        *field = SysAllocString(text ? text : u"");
        return *field != nullptr;
    }
    return SysReAllocString(field, text);
}

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::string Utf16ToUtf8(const WString& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

WString Utf8ToUtf16(const std::string& text) {
    WString out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        uint32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= text.size() || (uint8_t(text[i + size_t(k)]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (uint8_t(text[i + size_t(k)]) & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string NativePath(const WString& path) {
    if (path.find(u'\0') != WString::npos) return std::string();
    std::string out = Utf16ToUtf8(path);
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

WString JoinPath(const WString& directory, const WString& name) {
    WString dir = directory;
    for (auto& c : dir)
        if (c == u'\\') c = u'/';
    WString rel = name;
    for (auto& c : rel)
        if (c == u'\\') c = u'/';
    while (!dir.empty() && dir.size() > 1 && dir.back() == u'/')
        dir.pop_back();
    if (dir.empty()) return rel;
    if (dir == u"/") return dir + rel;
    return dir + u"/" + rel;
}

bool IsSafeRelativeName(const WString& name) {
    if (name.empty() || IsSep(name[0])) return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            char16_t c = name[i];
            if (c < 0x20 || c == 0x7F || c == u':') return false;
            if (!IsSep(c)) continue;
        }
        WString component = name.substr(start, i - start);
        if (component.empty() || component == u"." || component == u"..") return false;
        start = i + 1;
    }
    return true;
}

std::string GetTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    if (dir && *dir == '/') return dir;
    return "/tmp";
}

std::FILE* OpenRegularFileNative(const std::string& native) {
    if (native.empty()) return nullptr;
    int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool RemoveTreeNative(const std::string& native) {
    struct stat st;
    if (!LstatNative(native, st)) return errno == ENOENT;
    bool ok = true;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(native.c_str())) {
            std::vector<std::string> names;
            while (struct dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
            ::closedir(dir);
            for (const std::string& name : names)
                ok = RemoveTreeNative(native + "/" + name) && ok;
        }
        ok = ::rmdir(native.c_str()) == 0 && ok;
    } else {
        ok = ::unlink(native.c_str()) == 0 && ok;
    }
    return ok;
}

std::string MakeWorkFolder(const char* prefix) {
    std::string tmpl = GetTempFolder() + "/" + prefix + "-" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void RemoveStaleWorkFolders(const char* prefix) {
    const std::string folder = GetTempFolder();
    const std::string start = std::string(prefix) + "-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, start.c_str(), start.size()) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(e->d_name + start.size(), &end, 10);
        if (end == e->d_name + start.size() || *end != '-' || pid <= 0 || pid == long(::getpid())) continue;
        // A process that runs, or one of another user (EPERM), keeps its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(folder + "/" + e->d_name);
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        struct stat st;
        // Only folders that belong to this user are ours to remove.
        if (LstatNative(path, st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) RemoveTreeNative(path);
    }
}

} // namespace SorvanCommon
