#include "platform/video/TheoraEncoder.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace Sorvan::Platform {

namespace {

int32_t Int32At(const uint8_t* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void PutInt32(std::string& out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

class TheoraEncoderTable : public BuiltInLibrary {
public:
    void* FindSymbol(const std::string& name) override {
        if (name == "TE_CreateTheoraEncoder") return reinterpret_cast<void*>(&TE_CreateTheoraEncoder);
        return nullptr;
    }
};

} // namespace

bool ReadTheoraEncoderSettings(const void* record, size_t bytes, TheoraEncoderSettings& out) {
    if (!record || bytes <= kTheoraSettingsFixedBytes) return false;
    const auto* p = static_cast<const uint8_t*>(record);
    TheoraEncoderSettings s;
    s.version = Int32At(p);
    s.width = Int32At(p + 4);
    s.height = Int32At(p + 8);
    s.framesPerSecond = Int32At(p + 12);
    uint32_t qualityBits = static_cast<uint32_t>(Int32At(p + 16));
    std::memcpy(&s.quality, &qualityBits, 4);
    s.channels = Int32At(p + 20);
    s.nominalRate = Int32At(p + 24);
    s.sampleRate = Int32At(p + 28);
    const char* text = reinterpret_cast<const char*>(p + kTheoraSettingsFixedBytes);
    const void* end = std::memchr(text, 0, bytes - kTheoraSettingsFixedBytes);
    if (!end) return false;
    s.name.assign(text, static_cast<const char*>(end));
    if (s.version != 2 || s.width < 1 || s.width > 4096 || s.height < 1 || s.height > 4096) return false;
    if (s.framesPerSecond < 1 || s.framesPerSecond > 1000) return false;
    if (!std::isfinite(s.quality) || s.quality < 0.0f || s.quality > 1.0f) return false;
    if (s.channels != 2 || s.sampleRate < 8000 || s.sampleRate > 192000) return false;
    out = s;
    return true;
}

void WriteTheoraEncoderSettings(const TheoraEncoderSettings& s, std::string& out) {
    out.clear();
    PutInt32(out, s.version);
    PutInt32(out, s.width);
    PutInt32(out, s.height);
    PutInt32(out, s.framesPerSecond);
    uint32_t qualityBits;
    std::memcpy(&qualityBits, &s.quality, 4);
    PutInt32(out, static_cast<int32_t>(qualityBits));
    PutInt32(out, s.channels);
    PutInt32(out, s.nominalRate);
    PutInt32(out, s.sampleRate);
    out += s.name;
    out.push_back('\0');
}

BuiltInLibrary& TheoraEncoderBuiltInLibrary() {
    static TheoraEncoderTable table;
    return table;
}

void InstallTheoraEncoderLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!FindBuiltInLibrary("TheoraEncoder.dll"))
            SetBuiltInLibrary("TheoraEncoder.dll", &TheoraEncoderBuiltInLibrary());
    });
}

} // namespace Sorvan::Platform
