#pragma once
// An anim host for the fuzz targets: every image file name gives a small image, and the shared
// images of one input are freed before the next.
#include "framework/anim/AnimHost.h"
#include "framework/graphics/MemoryImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace SorvanFuzz {

class AnimHost : public Sorvan::AnimHost, public Sorvan::SharedImageLoader {
public:
    AnimHost() { Sorvan::SetAnimHost(this); }
    int GetUpdateCount() override { return mUpdateCount; }
    bool RegisterEffectsWithCache() override { return false; }
    Sorvan::SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits) override {
        return mStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    Sorvan::MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant, bool) override {
        auto* image = new Sorvan::MemoryImage(nullptr);
        if (!variant.empty() && variant[0] == '!') return image;
        if (name.find("missing") != std::string::npos) {
            delete image;
            return nullptr;
        }
        std::vector<uint32_t> bits(16 * 8, 0x80FFC040u);
        image->SetBits(bits.data(), 16, 8, true);
        return image;
    }
    void Sweep() { mStore.SweepSharedImages(); }

    int mUpdateCount = 0;
    Sorvan::SharedImageStore mStore{this};
};

// A scratch file of this process for each suffix: the effect reader takes file names, and the name
// decides the form.
inline std::string WriteScratch(const std::string& suffix, const uint8_t* data, size_t size) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(base) + "/sorvan-fuzz-anim-" + std::to_string(getpid()) + suffix;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace SorvanFuzz
