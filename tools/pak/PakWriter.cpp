#include "tools/pak/PakWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

namespace Sorvan {

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

} // namespace

bool PakWriter::Add(const std::string& name, const std::string& data, PakFileTime fileTime) {
    if (name.size() > 255 || data.size() > 0xFFFFFFFFu) return false;
    mFiles.push_back(File{name, data, fileTime});
    return true;
}

std::string PakWriter::Build(bool withCheck) const {
    std::string out;
    PutU32(out, kPakMagic);
    PutU32(out, kPakVersion);
    auto record = [&out](const std::string& name, size_t size, PakFileTime fileTime) {
        out.push_back(0);
        out.push_back(char(name.size()));
        out += name;
        PutU32(out, uint32_t(size));
        PutU32(out, fileTime.low);
        PutU32(out, fileTime.high);
    };
    for (const File& f : mFiles)
        record(f.name, f.data.size(), f.fileTime);
    if (withCheck) record(kPakCheckEntry, 4, PakFileTime{});
    out.push_back(char(kPakEndFlag));
    for (const File& f : mFiles)
        out += f.data;
    for (char& c : out)
        c = char(uint8_t(c) ^ kPakScrambleByte);
    if (withCheck) {
        // Over the bytes as stored, which is what the reader checks.
        const uint32_t crc = static_cast<uint32_t>(
            ::crc32_z(::crc32_z(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()), out.size()));
        std::string tail;
        PutU32(tail, crc);
        for (char c : tail)
            out.push_back(char(uint8_t(c) ^ kPakScrambleByte));
    }
    return out;
}

bool PakWriter::WriteTo(const std::string& path, bool withCheck) const {
    std::string bytes = Build(withCheck);
    std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool PakWriter::AddFolder(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec) {
        if (error) *error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string name = fs::relative(p, folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        std::ifstream in(p, std::ios::binary);
        std::stringstream data;
        data << in.rdbuf();
        if (!in) {
            if (error) *error = p.string() + ": cannot read";
            return false;
        }
        auto mtime = fs::last_write_time(p, ec);
        PakFileTime ft;
        if (!ec) {
            // file_clock has its own epoch; convert through system_clock.
            auto sys = std::chrono::file_clock::to_sys(mtime);
            int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
            uint64_t v = (uint64_t(secs) + 11644473600ULL) * 10000000ULL;
            ft = PakFileTime{uint32_t(v), uint32_t(v >> 32)};
        }
        if (!Add(name, data.str(), ft)) {
            if (error) *error = name + ": name longer than 255 characters";
            return false;
        }
    }
    return true;
}

bool ReadPakDirectory(const std::string& bytes, std::vector<std::pair<std::string, uint32_t>>& out) {
    size_t pos = 0;
    auto get = [&](size_t n, std::string& s) {
        if (n > bytes.size() - pos) return false;
        s.resize(n);
        for (size_t i = 0; i < n; ++i)
            s[i] = char(uint8_t(bytes[pos + i]) ^ kPakScrambleByte);
        pos += n;
        return true;
    };
    auto u32 = [](const std::string& s) {
        return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
               uint32_t(uint8_t(s[3])) << 24;
    };
    std::string f;
    if (!get(4, f) || u32(f) != kPakMagic || !get(4, f) || u32(f) != kPakVersion) return false;
    for (;;) {
        if (!get(1, f)) return false;
        if (uint8_t(f[0]) & kPakEndFlag) return true;
        std::string name;
        if (!get(1, f) || !get(uint8_t(f[0]), name) || !get(4, f)) return false;
        uint32_t size = u32(f);
        if (!get(8, f)) return false;
        out.emplace_back(name, size);
    }
}

} // namespace Sorvan
